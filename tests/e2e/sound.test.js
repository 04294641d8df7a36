'use strict';
// The machine a program leaves behind: a second run in the same session
// goes as the first, the clock runs, the vectors are the same; and a
// processor older than the 386 gets one line and exit code 1, nothing else.

const assert = require('node:assert/strict');
const h = require('./harness');
const c = require('./checks');

for (const [name, prog] of Object.entries(c.PROGRAMS)) {
  c.coreTest(`${name} twice in a row: the second run goes as the first, the clock runs after each`, async (t, core) => {
    const r = await h.runSequence({
      core,
      // Between runs: the key let go and taken out, the screen cleared, and
      // half a second of timer ticks, which never comes with IRQ0 masked.
      runs: [1, 2].map(() => ({ com: prog.com, during: prog.drive, after: ['PROBE U E A 07 T 0009'] })),
      finish: ['PROBE S END.BIN'],
      keepSession: true,
      timeout: 60000,
    }).catch((e) => {
      // A run that ended but left the machine stuck: what it left says why.
      for (const [i, run] of (e.partial || []).entries()) c.expectState(run.state, prog.want, `run ${i + 1}`);
      throw e;
    });
    const s = r.session;
    try {
      const end = await s.waitState('END.BIN', { timeout: 10000 }).catch((e) => {
        throw new Error(`after the second run the clock stood still (interrupt mask register ${c.hex2(r.runs[1].state.picMask)}): ${e.message}`);
      });
      const first = r.runs[0];
      const second = r.runs[1];
      c.expectState(first.state, prog.want, 'first run');
      assert.deepEqual(c.runSummary(second.state), c.runSummary(first.state), 'the second run ended otherwise than the first');
      c.expectVectorsKept(first.before, first.state, 'the first run');
      c.expectVectorsKept(first.before, second.state, 'the two runs');
      for (const [i, later] of [[1, second.before], [2, end]]) {
        const ticks = later.ticks - r.runs[i - 1].state.ticks;
        assert.ok(ticks >= 9, `after run ${i} the clock advanced ${ticks} ticks while the probe waited for 9`);
      }
    } finally {
      await s.close();
    }
  });
}

// The startup's processor test comes before anything else: on an 8086 or a
// 286 the only trace of a run is its line.
c.coreTest('on an 8086 and a 286: "386 or later required", exit code 1, nothing else touched', {
  skip: (core) => core === 'dosbox' && 'the DOSBox core emulates no processor older than the 386',
}, async (t, core) => {
  for (const cputype of ['8086', '286']) {
    const cpu = `${cputype === '8086' ? 'an' : 'a'} ${cputype}`;
    const names = Object.keys(c.PROGRAMS);
    const r = await h.runSequence({
      core,
      conf: { cpu: { cputype } },
      // a screen, cursor, colour register 0 and mask nothing else sets
      setup: ['PROBE A 1E C 00 03 D 11 22 33 P B8'],
      runs: names.map((n) => ({ com: c.PROGRAMS[n].com })),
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
