'use strict';
// emulator/run.js's batch file: each program between two probes, the
// records named by their place in the run, DOS line ends.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sequenceBatch, batchFile } = require('../../emulator/run');

test('each run between a probe writing B<n>.BIN and one writing A<n>.BIN, setup first, finish and the hold last', () => {
  const lines = sequenceBatch({
    setup: ['PROBE M 01 A 17'],
    runs: [
      { path: 'RASTER.COM' },
      { path: 'FIXTURE.COM', args: 'B', probe: 'P 02 @ T 0024', after: ['PROBE U E A 07'] },
      { path: 'RASTER.COM', args: '' },
    ],
    finish: ['PROBE S END.BIN'],
  });
  assert.deepStrictEqual(lines, [
    '@echo off', 'PROBE M 01 A 17',
    'PROBE S B1.BIN', 'RASTER.COM', 'PROBE S A1.BIN',
    'PROBE P 02 S B2.BIN T 0024', 'FIXTURE.COM B', 'PROBE S A2.BIN', 'PROBE U E A 07',
    'PROBE S B3.BIN', 'RASTER.COM', 'PROBE S A3.BIN',
    'PROBE S END.BIN', 'PROBE T FFFF',
  ]);
});

test('the batch file: _RUN.BAT, lines ended by CR LF, one byte a character', () => {
  const f = batchFile(['@echo off', 'ECHO \u00e9']);
  assert.strictEqual(f.path, '_RUN.BAT');
  assert.ok(f.contents instanceof Uint8Array);
  assert.strictEqual(f.contents.length, 19);
  assert.strictEqual(Buffer.from(f.contents).toString('latin1'), '@echo off\r\nECHO \u00e9\r\n');
});
