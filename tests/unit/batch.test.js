'use strict';
// web/batch.mjs: the page's batch file, run line by line under a model of the
// DOS shell's few commands it uses (set, if errorlevel, echo to a file, labels).

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const {
  runBatch, runFiles, exitCodeOf, exitCodeText, START_FILE, END_FILE, FRAMES_FILE, FRAMES_COM,
} = require('../../web/batch.mjs');

// What the batch file writes, in order, when `file` ends with `code`.
function shell(batch, file, code) {
  const env = {};
  const written = [];
  let errorlevel = 0;
  const run = (line) => {
    const expanded = line.replace(/%(\w+)%/g, (_, v) => env[v.toUpperCase()] ?? '');
    let m;
    if ((m = /^if errorlevel (\d+) (.*)$/i.exec(expanded))) {
      assert.ok(!m[2].includes('>'), `redirection on an if line: ${line}`);
      if (errorlevel >= Number(m[1])) run(m[2]);
    } else if ((m = /^set (\w+)=(.*)$/i.exec(expanded))) {
      env[m[1].toUpperCase()] = m[2];
    } else if ((m = /^echo (.*)>(\S+)$/i.exec(expanded))) {
      written.push([m[2], m[1]]);
    } else if (expanded === file) {
      errorlevel = code;
      written.push(['ran', file]);
    } else if (expanded === FRAMES_FILE) {
      errorlevel = 0;
      written.push(['ran', FRAMES_FILE]);
    } else if (expanded === 'goto hold') {
      return 'hold';
    } else {
      assert.match(expanded, /^(@echo off|:hold|pause>nul|)$/, `a line the model does not know: ${line}`);
    }
    return null;
  };
  for (const line of batch.split('\r\n')) if (run(line) === 'hold') break;
  return written;
}

test('the batch file marks the start, runs the program, waits for its screen and writes its exact exit code', () => {
  const batch = runBatch('RASTER.COM');
  assert.ok(batch.endsWith('\r\n') && !/[^\r]\n/.test(batch), 'CR LF lines');
  for (let code = 0; code <= 255; code++) {
    assert.deepEqual(shell(batch, 'RASTER.COM', code),
      [[START_FILE, 'RASTER.COM'], ['ran', 'RASTER.COM'], ['ran', FRAMES_FILE], [END_FILE, String(code)]], `exit code ${code}`);
  }
  const files = runFiles('RASTER.COM', Uint8Array.of(0xc3));
  assert.deepEqual(files.map((f) => f.path), ['RASTER.COM', FRAMES_FILE, '_RUN.BAT']);
  assert.equal(new TextDecoder().decode(files[2].contents), batch);
});

test('the frame wait\'s bytes are what nasm makes of FRAMES.ASM', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'frames-'));
  try {
    const out = path.join(dir, 'FRAMES.COM');
    execFileSync('nasm', ['-f', 'bin', '-o', out, path.join(__dirname, '../../web/FRAMES.ASM')]);
    assert.deepEqual(new Uint8Array(fs.readFileSync(out)), FRAMES_COM);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the end file is read once DOS has written a whole line', () => {
  for (const [bytes, code] of [
    ['0\r\n', 0], ['1\r\n', 1], ['255\r\n', 255], ['42\n', 42],
    ['', null], ['25', null], ['\r\n', null], ['256\r\n', null], ['x\r\n', null],
  ]) {
    assert.strictEqual(exitCodeOf(new TextEncoder().encode(bytes)), code, JSON.stringify(bytes));
  }
});

test('exit codes say what they mean for the pack', () => {
  assert.strictEqual(exitCodeText(0), 'exit code 0 (a normal end)');
  assert.match(exitCodeText(1), /^exit code 1 \(not a 386 or later, or not enough memory/);
  assert.strictEqual(exitCodeText(255), 'exit code 255 (ended by Ctrl-Break)');
  assert.strictEqual(exitCodeText(7), 'exit code 7');
});
