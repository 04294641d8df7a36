'use strict';
// The machine a program leaves behind: a second run in the same session
// goes as the first, the clock runs, the vectors are the same.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

for (const [name, prog] of Object.entries(c.plainRuns())) {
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
      const end = await h.waitState(s, 'END.BIN', { timeout: 10000 }).catch((e) => {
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
