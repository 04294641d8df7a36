'use strict';
// The emulator layer itself (emulator/): the probe reads back what a
// fixture of known effects did, and the frames decode to the same text.
// Without this a wrong offset in the probe's record could let a program's
// test pass on nothing.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

c.coreTest('the probe and the frames show what the fixture wrote', async (t, core) => {
  const r = await h.runProgram({
    core, com: h.assemble('fixtures/FIXTURE.ASM', __dirname), setup: ['PROBE A 07 K 2C7A'], keepSession: true,
  });
  // The probe writes nothing on the screen: the frames keep the fixture's.
  let scr;
  try {
    scr = await r.session.waitText(/^HELLO/);
  } finally {
    await r.session.close();
  }
  c.expectState(r.state, {
    exitCode: 3, picMask: 0x28, dac0: [0x0a, 0x14, 0x1e], cursor: [6, 8], key: 0x2C7A,
    screen: c.screenOf({ texts: [[1, 1, 'HELLO', 0x1e], [11, 3, 'Abc 123!', 0x4f], [78, 25, 'END', 0x70]] }),
  }, 'the fixture');
  assert.deepEqual(r.state.keyBuffer.map(c.hex4), [0x2C7A, 0x1071].map(c.hex4), 'keyboard buffer');
  assert.equal(r.state.exitType, 0, 'how the fixture ended');
  assert.equal(scr.rows[0].slice(0, 5), 'HELLO', 'row 1 of the frame');
  assert.equal(scr.rows[2].slice(10, 18), 'Abc 123!', 'row 3 of the frame');
  assert.equal(scr.rows[24].slice(77), 'END', 'row 25 of the frame');
  const { fg, bg } = scr.cells[0][0];
  const [r8, g8, b8] = [fg >> 16, (fg >> 8) & 0xff, fg & 0xff];
  // yellow (FFFF55h) on blue (0000AAh), give or take the DOSBox core's rounding
  assert.ok(r8 > 0xf0 && g8 > 0xf0 && b8 > 0x40 && b8 < 0x60 && bg > 0xa0 && bg <= 0xaa,
    `colours of HELLO: saw ${fg.toString(16)} on ${bg.toString(16)}, expected yellow on blue`);
});
