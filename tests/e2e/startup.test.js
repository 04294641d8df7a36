'use strict';
// Start-up and robustness: each program started from the graphics mode
// 13h, with a command tail, and into memory full of garbage behaves as a
// plain run does.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

c.coreTest('the garbage filler leaves its byte where the next program loads', async (t, core) => {
  // Without this the garbage runs below would prove nothing.
  for (const fill of [0xa5, 0x3c]) {
    const r = await h.runProgram({ core, com: h.builtCom('FIXTURE.COM'), args: 'M', probe: `@ G ${fill.toString(16)}` });
    assert.equal(c.hex2(r.exitCode), c.hex2(fill), 'the fixture found other bytes than the filler left in its memory');
  }
});

// One session a program: a plain run, then the same program again in each
// of the other start-up conditions. Between runs the key that ended a run
// is taken out of the buffer and the screen is cleared, so that nothing of
// one run can pass for the next.
const variants = [
  { name: 'plain', probe: '@' },
  { name: 'with the command tail "junk"', probe: '@', args: 'junk' },
  { name: 'after a program filled free memory with A5h', probe: '@ G A5' },
  { name: 'after a program filled free memory with 00h', probe: '@ G 00' },
  // the console sets mode 03h before the first step: a blank 80 x 25 screen
  // in light grey on black
  { name: 'started from the graphics mode 13h', probe: 'M 13 @' },
];

for (const [name, prog] of Object.entries(c.plainRuns())) {
  c.coreTest(`${name}: the same from mode 13h, with a command tail and over garbage`, async (t, core) => {
    const r = await h.runSequence({
      core,
      runs: variants.map((v) => ({ com: prog.com, args: v.args, probe: v.probe, during: prog.drive, after: ['PROBE U E A 07'] })),
      timeout: 90000,
    });
    r.runs.forEach((run, i) => {
      c.expectState(run.state, prog.want, `${name} ${variants[i].name}`);
      c.expectVectorsKept(run.before, run.state, `${name} ${variants[i].name}`);
    });
    assert.equal(c.hex2(r.runs.at(-1).before.videoMode), '13h', 'the last run did not start in mode 13h');
  });
}

// A program before left display page 1 shown (fixtures/LEFTOVER.ASM P):
// the console shows page 0 at start-up, so that the clear, the text and the
// cursor all go to the page on the screen. The drive waits for the screen
// in the frames, which show the page shown; the probe reads that page.
for (const name of ['raster', 'mousestat']) {
  const prog = c.plainRuns()[name];
  c.coreTest(`${name}: started with display page 1 shown, it shows its screen on page 0`, async (t, core) => {
    const r = await h.runProgram({
      core, com: prog.com, files: [h.builtCom('LEFTOVER.COM')], setup: ['LEFTOVER P'], during: prog.drive,
    });
    assert.equal(r.before.page, 1, 'the set-up did not leave page 1 shown');
    assert.equal(r.state.page, 0, `${name} left page ${r.state.page} shown`);
    c.expectState(r.state, prog.want, `${name} started with page 1 shown`);
  });
}
