'use strict';
// bench/measure.js and bench/parts.js, apart from the emulator: the runs a
// setting makes for the catalogue, the build's size limit, and which
// functions count as the process start and end.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { MEASURES, measured, runsOf, batchOf, sizeLimit } = require('../../bench/measure');
const { processFunctions, startupFunctions } = require('../../bench/parts');
const { programs } = require('../../emulator/programs');

test('a setting runs each catalogued program and each of its timed yardsticks, raster behind a flag file', () => {
  const list = measured();
  assert.deepStrictEqual(list.map((p) => p.name), programs().map((p) => p.name));
  const runs = runsOf(list);
  assert.strictEqual(runs.length, list.reduce((n, p) => n + 1 + p.timed.length, 0));
  const batch = batchOf(runs);
  assert.strictEqual(batch[0], '@echo off');
  const raster = runs.filter((r) => r.program.name === 'raster').map((r) => r.file);
  assert.deepStrictEqual(raster, ['RASTER.COM', ...MEASURES.raster.timed.map((y) => MEASURES.raster.yardsticks[y])]);
  const first = runs[0];
  assert.deepStrictEqual(batch.slice(1, 3), [`echo x>${first.id}.FLG`, `BENCHRUN R ${first.file} ${first.id}.BIN`]);
  const farewell = runs.find((r) => r.program.name === 'farewell');
  assert.ok(batch.includes(`BENCHRUN F FAREWELL.COM ${farewell.id}.BIN`));
  assert.ok(!batch.includes(`echo x>${farewell.id}.FLG`));
  for (const p of list) for (const y of [...p.timed, ...p.goal.against]) assert.ok(p.yardsticks[y], `${p.name}: ${y}`);
});

test('the size limit is the build\'s own', () => {
  assert.strictEqual(sizeLimit('x\nset(DOS_IMAGE_LIMIT 992)\n'), 992);
  assert.ok(sizeLimit() > 0);
  assert.throws(() => sizeLimit('set(OTHER 1)'), /sets no DOS_IMAGE_LIMIT/);
});

test('the process start and end: the functions the headers declare under Process, Entry and Break mark', () => {
  const header = [
    '// --- Process -----', '// Ends it.', '[[noreturn]] void program_end(uint8_t code);', '',
    '// --- Text console ---', 'void console_clear();',
    '// --- Break mark (the hook) ---', 'void break_hook();', 'inline bool break_take() { return f(x); }',
  ].join('\n');
  assert.deepStrictEqual([...processFunctions(header)], ['program_end', 'break_hook', 'break_take']);
  const real = startupFunctions();
  for (const name of ['program_end', 'platform_run', 'break_hook', 'break_unhook']) assert.ok(real.has(name), name);
  assert.ok(!real.has('console_clear'));
});
