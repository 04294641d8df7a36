'use strict';
// Handlers that are legal but unkind, left resident by software before
// (fixtures/LEFTOVER.ASM), one unkindness at a time: each program still
// runs as a plain run does and leaves the interrupt vectors as it found
// them.
//
// - DF set (S nn): a handler of INT 10h, 16h or 33h that returns with the
//   direction flag set. After the call the compiled code's string
//   instructions would run backwards: the console would put memory on the
//   screen, raster would send other bytes than its blues to the DAC.
// - IF clear: a handler that returns with interrupts disabled. No
//   keystroke would reach the buffer, and raster and farewell wait for
//   one. An INT 10h that does so (C 10) is undone by the BIOS's own INT
//   16h, which enables interrupts while it runs; an INT 16h that answers
//   the key test itself with interrupts disabled all through (K) is not,
//   and there only the STI the platform's BIOS routines end with
//   (platform/dos/startup.S) lets the key in.
// - FS changed (F): a keyboard interrupt handler that leaves FS changed
//   for the code it interrupted. The INT 1Bh vector must still be put back
//   at the end. raster alone: once the key has come, it only ends, while
//   mousestat and farewell go on to write the console, which reads the
//   BIOS data area through FS (a 386-aware resident program that does not
//   keep the registers it changes is beyond what the programs survive, as
//   with the upper halves of the 32-bit registers: README.md).

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

// x of a pixel column in raster's 80th text column: colour register 0 from
// top to bottom (raster.test.js).
const BLANK_X = 79 * 9 + 4;

// raster's plain drive, and a few frames of its bars, each pure blue from
// top to bottom: what it sends to the DAC is its gradient, read forwards.
async function rasterWithBars(s) {
  await c.waitTitle(s);
  for (let i = 0; i < 3; i++) {
    const f = await s.waitFrame(() => true, { fresh: true });
    for (let y = 0; y < f.height; y++) {
      const [r, g, b] = h.pixel(f, BLANK_X, y);
      assert.ok(r === 0 && g === 0, `raster's background at scan line ${y} is ${r}, ${g}, ${b}: not pure blue`);
    }
    await h.sleep(200);
  }
  await s.key(c.endKey('raster'));
}

const DRIVE = { raster: rasterWithBars };

const CASES = [
  { arg: 'S 10', what: 'INT 10h returning with DF set', programs: ['raster', 'mousestat', 'farewell'] },
  { arg: 'S 16', what: 'INT 16h returning with DF set', programs: ['raster', 'farewell'] },
  { arg: 'S 33', what: 'INT 33h returning with DF set', programs: ['mousestat'] },
  { arg: 'C 10', what: 'INT 10h returning with IF clear', programs: ['raster', 'farewell'] },
  { arg: 'K', what: 'INT 16h answering the key test itself, returning with IF clear', programs: ['raster', 'farewell'] },
  { arg: 'F', what: 'INT 09h leaving FS changed', programs: ['raster'] },
];

for (const k of CASES) {
  c.coreTest(`${k.what}: ${k.programs.join(', ')} as in a plain run, the vectors put back`, { timeout: 150000 }, async (t, core) => {
    const r = await h.runSequence({
      core,
      files: [h.builtCom('LEFTOVER.COM')],
      setup: [`LEFTOVER ${k.arg}`],
      runs: k.programs.map((name) => {
        const prog = c.plainRuns()[name];
        return { com: prog.com, during: DRIVE[name] || prog.drive, after: ['PROBE U E A 07'] };
      }),
      timeout: 120000,
    });
    r.runs.forEach((run, i) => {
      const name = k.programs[i];
      const what = `${name} with ${k.what}`;
      c.expectState(run.state, c.plainRuns()[name].want, what);
      c.expectVectorsKept(run.before, run.state, what);
    });
  });
}
