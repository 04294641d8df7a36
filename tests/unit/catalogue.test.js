'use strict';
// The program catalogue's three readers (emulator/programs.js,
// read_catalogue in scripts/lib.sh, cmake/Catalogue.cmake) on one table
// of catalogues: each must read the same programs from a good one and stop
// at the same line with the same message on a bad one.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { parseCatalogue } = require('../../emulator/programs');

const REPO = path.resolve(__dirname, '..', '..');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'catalogue-'));
process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

// What a reader made of a file: { programs: [[name, dos, ends, about]] } or
// { error: 'FILE:LINE: why' }.
const READERS = {
  javascript(file) {
    try {
      return { programs: parseCatalogue(fs.readFileSync(file, 'utf8'), file).map((p) => [p.name, p.dos, p.ends, p.about]) };
    } catch (e) {
      return { error: e.message };
    }
  },
  shell(file) {
    const r = spawnSync('bash', ['-c', `. scripts/lib.sh && read_catalogue "$1" && for n in "\${catalogue_names[@]}"; do
        printf '%s\\t%s\\t%s\\t%s\\n' "$n" "\${catalogue_dos[$n]}" "\${catalogue_ends[$n]}" "\${catalogue_about[$n]}"; done`, 'read', file],
    { cwd: REPO, encoding: 'utf8' });
    return r.status === 0 ? { programs: rows(r.stdout) } : { error: r.stderr.trim() };
  },
  cmake(file) {
    const script = path.join(dir, 'read.cmake');
    fs.writeFileSync(script, `cmake_minimum_required(VERSION 3.20)
include(${path.join(REPO, 'cmake', 'Catalogue.cmake')})
dos_read_catalogue(\${FILE})
foreach(n IN LISTS DOS_PROGRAMS)
  string(JOIN "\\t" row "\${n}" "\${DOS_NAME_\${n}}" "\${DOS_ENDS_\${n}}" "\${DOS_ABOUT_\${n}}")
  file(APPEND \${OUT} "\${row}\\n")
endforeach()
`);
    const out = path.join(dir, 'cmake.out');
    fs.rmSync(out, { force: true });
    const r = spawnSync('cmake', [`-DFILE=${file}`, `-DOUT=${out}`, '-P', script], { encoding: 'utf8' });
    if (r.status === 0) return { programs: rows(fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : '') };
    const m = /CMake Error at [^\n]*:\n\s+([\s\S]*?)\n(Call Stack|\n)/.exec(r.stderr);
    return { error: m ? m[1].replace(/\n\s+/g, ' ') : r.stderr };
  },
};

const rows = (text) => text.split('\n').filter(Boolean).map((l) => l.split('\t'));

const GOOD = 'raster\tRASTER.COM\tany\traster draws bars; [in] blue\n';
const CASES = [
  ['the catalogue of the tree', fs.readFileSync(path.join(REPO, 'programs.tsv'), 'utf8'), null],
  ['comments, blank lines, CR LF, no line end at the end',
    '# head\r\n\r\nraster\tRASTER.COM\tany\tone; two [three]\r\nmousestat\tMOUSESTA.COM\tEsc\tsays "hi"', null],
  ['three fields', 'raster\tRASTER.COM\tany\n', ':1: expected 4 tab-separated fields, found 3'],
  ['a fifth field', `${GOOD}x\tX.COM\tany\tone\ttwo\n`, ':2: expected 4 tab-separated fields, found 5'],
  ['an empty field between tabs', 'raster\t\tany\tdraws\n', ':1: bad DOS name ""'],
  ['an upper-case name', 'Raster\tRASTER.COM\tany\tdraws\n', ':1: bad program name "Raster"'],
  ['a name with a letter outside ASCII', 'r\u00e4ster\tRASTER.COM\tany\tdraws\n', ':1: bad program name "r\u00e4ster"'],
  ['a DOS name of nine letters', 'raster\tRASTERBAR.COM\tany\tdraws\n', ':1: bad DOS name "RASTERBAR.COM"'],
  ['a DOS name in lower case', 'raster\traster.com\tany\tdraws\n', ':1: bad DOS name "raster.com"'],
  ['an .EXE', 'raster\tRASTER.EXE\tany\tdraws\n', ':1: bad DOS name "RASTER.EXE"'],
  ['an end key with a blank', 'raster\tRASTER.COM\tleft shift\tdraws\n', ':1: bad end key "left shift": "any" or a key name such as Esc'],
  ['nothing on what it does', 'raster\tRASTER.COM\tany\t\n', ':1: nothing in the fourth field, what it does'],
  ['a name twice', `${GOOD}raster\tOTHER.COM\tany\tdraws\n`, ':2: program raster is there twice'],
  ['a DOS name twice', `${GOOD}other\tRASTER.COM\tany\tdraws\n`, ':2: DOS name RASTER.COM is there twice'],
  ['only comments', '# nothing\n\n', ': no programs'],
];

for (const [what, text, error] of CASES) {
  test(`catalogue readers agree: ${what}`, () => {
    const file = path.join(dir, 'programs.tsv');
    fs.writeFileSync(file, text);
    const seen = Object.fromEntries(Object.entries(READERS).map(([reader, read]) => [reader, read(file)]));
    if (error) {
      for (const [reader, r] of Object.entries(seen)) assert.equal(r.error, `${file}${error}`, `${reader} reader`);
    } else {
      const want = READERS.javascript(file);
      assert.ok(want.programs && want.programs.length, JSON.stringify(want));
      for (const [reader, r] of Object.entries(seen)) assert.deepEqual(r, want, `${reader} reader`);
    }
  });
}
