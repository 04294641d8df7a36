'use strict';
// bench/report.js: RESULTS.md from measurements made up here, unlike the
// real ones so that a figure typed into the prose shows: the goals'
// verdicts, and the prose's figures following the measurements.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { GOALS, verdict, range, list, resultsMarkdown } = require('../../bench/report');
const { cyclesPerFrame } = require('../../bench/fit');

const setting = (core, cycles, k = 1) => ({
  core, cycles,
  raster: { ours: { dacWritesPerFrame: 1600 * k }, ref: { dacWritesPerFrame: 1400 * k } },
  farewell: { ours: 60 / k, ref: 75 / k },
  mousestat: { ours: 38 * k, ref: 95 * k, whole: 47.5 * k, keep: 40 * k },
});
const parts = (strings) => ({ startup: 200, console: 180, bios: 280, program: 150, strings });

function measurements({ mousestatBytes = 1024, keep = 40 } = {}) {
  const settings = [setting('dosboxx', 3000), setting('dosboxx', 10000, 3), setting('dosbox', 3000)];
  for (const s of settings) s.mousestat.keep = (keep * s.mousestat.ours) / 38;
  return {
    cores: ['dosboxx', 'dosbox'],
    settings,
    sizes: {
      programs: {
        raster: { ours: 984, parts: parts(167), ref: 421, whole: 900 },
        farewell: { ours: 818, parts: null, ref: 306, whole: 700 },
        mousestat: { ours: mousestatBytes, parts: parts(120), ref: 349, whole: 800, keep: 810 },
      },
      messages: 40,
    },
    ours: { raster: 'RASTER.COM', farewell: 'FAREWELL.COM', mousestat: 'MOUSESTA.COM' },
    yardsticks: { raster: { ref: 'RASTREF.COM' }, farewell: { ref: 'FAREREF.COM' }, mousestat: { ref: 'MOUSREF.COM' } },
    fitFrames: 5,
    windowTicks: 9,
  };
}

// The table row of a setting in the table whose header starts with `head`.
function tableRow(md, head, start) {
  const table = md.split('\n\n').find((t) => t.startsWith(`| ${head}`));
  assert.ok(table, `no table headed ${head}`);
  return table.split('\n').find((l) => l.startsWith(`| ${start} |`));
}

test('verdicts, ranges and lists as the prose writes them', () => {
  for (const [args, want] of [
    [[1.115, 1.1, true], 'met'], [[1.1, 1.1, true], 'met'], [[1.058, 1.1, true], '3.8 % off'],
    [[0.875, 0.9, false], 'met'], [[0.95, 0.9, false], '5.6 % off'],
  ]) assert.strictEqual(verdict(...args), want, JSON.stringify(args));
  assert.strictEqual(range([1.229, 1.064, 1.107], 2), '1.06 to 1.23');
  assert.strictEqual(range([0.8751, 0.8749], 3), '0.875');
  assert.strictEqual(list(['a']), 'a');
  assert.strictEqual(list(['a', 'b', 'c']), 'a, b and c');
});

test('mousestat\'s goal is judged at its cycles against the assembly version keeping every register', () => {
  const md = resultsMarkdown(measurements({ keep: 40 }));
  const head = 'emulator | cycles | mousestat passes/frame';
  assert.strictEqual(tableRow(md, head, 'DOSBox-X | 3000'), '| DOSBox-X | 3000 | 38.00 | 47.50 | 0.800 | 40.00 | 0.950 | met |');
  assert.match(tableRow(md, head, 'DOSBox-X | 10000'), /\| 0\.950 \|  \|$/);
  const off = resultsMarkdown(measurements({ keep: 44 }));
  assert.match(tableRow(off, head, 'DOSBox | 3000'), /\| 0\.864 \| 4\.0 % off \|$/);
  assert.strictEqual(GOALS.mouse, 0.9);
  assert.strictEqual(GOALS.mouseCycles, 3000);
});

test('the prose\'s figures come from the measurements', () => {
  const md = resultsMarkdown(measurements());
  const prose = md.replace(/\n\s+/g, ' ');
  assert.match(prose, /leave the files 1\.09 to 1\.28 times the hand-written ones/);
  assert.match(prose, /Mousestat's 1,024 bytes hold 120 bytes of read-only data .* and 40 of the start-up refusals' messages/);
  assert.match(prose, /all it relies on \(800 bytes\), and one keeping every register .* \(810 bytes\)/);
  assert.match(prose, /mousestat with no byte to spare/);
  assert.match(prose, /during 9 timer ticks/);
  assert.match(prose, /Median of 5 consecutive frames/);
  const perPass = (passes) => (cyclesPerFrame(3000) / passes).toLocaleString('en-US', { maximumFractionDigits: 0 });
  const each = `${perPass(38)}, ${perPass(40)} and ${perPass(47.5)}`;
  assert.ok(prose.includes(`at cycles 3000 a frame is 42,804 instructions, and a pass of ours, of the assembly version keeping`
    + ` every register and of the one keeping DS and FS takes about ${each} on DOSBox-X and ${each} on DOSBox`), prose);
  assert.match(prose, /at 3000 ours 26\.8 and the reference 30\.6 where the goal asks for 27\.8/);
  assert.match(prose, /its ratio, that of the instructions a pixel, is 0\.800 over the settings/);
  const smaller = resultsMarkdown(measurements({ mousestatBytes: 1020 })).replace(/\n\s+/g, ' ');
  assert.match(smaller, /mousestat with 4 bytes to spare/);
  assert.match(smaller, /Mousestat's 1,020 bytes hold/);
});

test('a program over the size goal is named so, the others as meeting it', () => {
  const md = resultsMarkdown(measurements({ mousestatBytes: 1030 }));
  assert.match(tableRow(md, 'program | ours: bytes', 'mousestat'), /\| 6 bytes over \|$/);
  assert.match(md.replace(/\n\s+/g, ' '), /The size goal is met by raster and farewell, raster with 40 bytes to spare/);
});

test('the prose\'s lines stay within 76 columns', () => {
  for (const line of resultsMarkdown(measurements()).split('\n')) {
    if (!line.startsWith('|')) assert.ok(line.length <= 76, `${line.length} columns: ${line}`);
  }
});
