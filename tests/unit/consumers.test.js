'use strict';
// Every part of the project that needs something of each program beyond
// its catalogue line (programs.tsv) has an entry for each catalogued
// program, and none for a program the catalogue does not have. A consumer
// is one line of CONSUMERS: what it is, and the names it has entries for.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { programs } = require('../../emulator/programs');

const REPO = path.resolve(__dirname, '..', '..');
const read = (file) => fs.readFileSync(path.join(REPO, file), 'utf8');

const CONSUMERS = [
  {
    consumer: 'the end-to-end plain runs (PLAIN_RUNS in tests/e2e/checks.js)',
    names: () => Object.keys(require('../e2e/checks').PLAIN_RUNS),
  },
  {
    // The table sits inside a test of that file, among the drivers' runs:
    // its keys are read from the source.
    consumer: 'the runs on real firmware (RUNS in tests/e2e/firmware.test.js)',
    names: () => {
      const table = /^ {2}const RUNS = \{\n([\s\S]*?)\n {2}\};$/m.exec(read('tests/e2e/firmware.test.js'));
      assert.ok(table, 'no RUNS table in tests/e2e/firmware.test.js');
      return [...table[1].matchAll(/^ {4}(\w+): \[/gm)].map((m) => m[1]);
    },
  },
  {
    consumer: 'the host tests on the simulated PC (add_host_test(NAME_test ...) in tests/CMakeLists.txt)',
    names: () => [...read('tests/CMakeLists.txt').matchAll(/^add_host_test\((\w+)_test .*\$\{(\w+)_SOURCES\}/gm)]
      .filter(([, name, upper]) => name.toUpperCase() === upper).map(([, name]) => name),
  },
  {
    consumer: 'the bench measures (MEASURES in bench/measure.js)',
    names: () => Object.keys(require('../../bench/measure').MEASURES),
  },
];

const catalogued = programs().map((p) => p.name);

for (const { consumer, names } of CONSUMERS) {
  test(`${consumer}: an entry for every program of the catalogue and for no other`, () => {
    const have = names();
    const problems = [
      ...catalogued.filter((n) => !have.includes(n)).map((n) => `${n} is in programs.tsv but has no entry in ${consumer}`),
      ...have.filter((n) => !catalogued.includes(n)).map((n) => `${consumer} has an entry for ${n}, which is not in programs.tsv`),
    ];
    assert.deepEqual(problems, []);
  });
}
