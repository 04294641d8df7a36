'use strict';
// Keystrokes that only the keyboard BIOS's enhanced functions report (F11,
// F12, Ctrl or Alt with the grey arrows, and others): raster and farewell
// end on them as on any other key and leave them in the buffer, whether
// they waited before the start or were typed during the run. (The standard
// functions, INT 16h AH=01h and 00h, drop them unseen and answer "no key".)

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

// Scan codes in the high byte of the keystroke; the low byte is 00h, or
// E0h for the grey keys where the BIOS marks them.
const KEYS = [
  { name: 'F11', code: 0x8500, press: (s) => s.key(h.KEY.F11) },
  { name: 'F12', code: 0x8600, press: (s) => s.key(h.KEY.F12) },
  {
    name: 'Ctrl+Up',
    code: 0x8d00,
    press: async (s) => {
      s.keyDown(h.KEY.ControlLeft);
      await h.sleep(60);
      await s.key(h.KEY.ArrowUp);
      s.keyUp(h.KEY.ControlLeft);
      await h.sleep(40);
    },
  },
];

// What each program shows before it waits for its key.
const READY = { raster: c.waitTitle, farewell: c.finishedField };

for (const name of Object.keys(READY)) {
  const prog = c.plainRuns()[name];
  const { key: _plainKey, ...want } = prog.want;
  c.coreTest(`${name}: F11, F12 and Ctrl+Up end it, waiting before the start or typed, and stay in the buffer`, { timeout: 90000 }, async (t, core) => {
    const cases = KEYS.flatMap((k) => [
      { ...k, how: 'waiting before the start', probe: `K ${k.code.toString(16)} @`, after: ['PROBE E A 07'] },
      // U: the key let go before the next run
      {
        ...k, how: 'typed during the run', probe: '@', after: ['PROBE U E A 07'],
        during: async (s) => { await READY[name](s); await k.press(s); },
      },
    ]);
    const r = await h.runSequence({
      core,
      runs: cases.map((k) => ({ com: prog.com, probe: k.probe, during: k.during, after: k.after })),
      timeout: 60000,
    });
    r.runs.forEach((run, i) => {
      const k = cases[i];
      const what = `${name} with ${k.name} ${k.how}`;
      c.expectState(run.state, want, what);
      assert.deepEqual(run.state.keyBuffer.map((x) => c.hex4(x >> 8 << 8)), [c.hex4(k.code)],
        `${what}: the keyboard buffer holds ${run.state.keyBuffer.map(c.hex4).join(', ') || 'nothing'}, expected ${k.name} (${c.hex4(k.code)}) alone`);
      assert.equal(c.hex4(run.state.key >> 8 << 8), c.hex4(k.code), `${what}: the waiting keystroke is not ${k.name}`);
    });
  });
}
