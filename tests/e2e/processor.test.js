'use strict';
// The start-up's processor test: a processor older than the 386 gets one
// line and exit code 1, nothing else.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

// The startup's processor test comes before anything else: on an 8086 or a
// 286 the only trace of a run is its line.
c.coreTest('on an 8086 and a 286: "386 or later required", exit code 1, nothing else touched', {
  skip: (core) => !h.core(core).supports.olderProcessors && `the ${h.coreName(core)} core emulates no processor older than the 386`,
}, async (t, core) => {
  for (const cputype of ['8086', '286']) {
    const cpu = `${cputype === '8086' ? 'an' : 'a'} ${cputype}`;
    const names = Object.keys(c.plainRuns());
    const r = await h.runSequence({
      core,
      cputype,
      // a screen, cursor, colour register 0 and mask nothing else sets
      setup: ['PROBE A 1E C 00 03 D 11 22 33 P B8'],
      runs: names.map((n) => ({ com: c.plainRuns()[n].com })),
      timeout: 30000,
    }).catch((e) => {
      const stuck = names[(e.partial || []).length];
      e.message = `${stuck} did not end on ${cpu}, expected "386 or later required" and exit code 1 at once\n${e.message}`;
      throw e;
    });
    const lines = r.stdout.split(/\r?\n/).filter((l) => l.includes('386 or later required'));
    assert.equal(lines.length, names.length, `on ${cpu}: console output held ${lines.length} lines "386 or later required", expected one a program`);
    r.runs.forEach(({ before, state }, i) => {
      const what = `${names[i]} on ${cpu}`;
      // the line at the cursor, in the screen's attribute, cursor below it
      const row = before.cursor.row + 1;
      const want = c.withTexts(
        { cols: 80, rows: 25, chars: before.rowsText, attrs: before.rowsText.map((_, r0) => [...Array(80)].map((__, col) => before.attr(col, r0))) },
        [[1, row, '386 or later required', before.attr(0, row - 1)]],
      );
      c.expectState(state, {
        exitCode: 1, videoMode: before.videoMode, picMask: before.picMask, dac0: before.dac0, cursor: [1, row + 1], key: null, screen: want,
      }, what);
      c.expectVectorsKept(before, state, what);
    });
  }
});
