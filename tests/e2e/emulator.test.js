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
    core, com: h.builtCom('FIXTURE.COM'), setup: ['PROBE A 07 K 2C7A'], keepSession: true,
  });
  // The probe writes nothing on the screen: the frames keep the fixture's.
  let scr;
  try {
    scr = await h.waitText(r.session, /^HELLO/);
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

// Behind text, raster's bars give every scan line a colour of its own: a
// blank cell there is a stack of one-line colours, one of which may match
// a line-drawing character. The decoder judges each scan line against its
// screen line, and the ink of a cell known to hold a character agrees.
c.coreTest('over a background of a new colour every scan line a blank reads as one, also with the ink of a known cell', async (t, core) => {
  const font = await h.loadFont(core);
  // Two cells: a white H, then a blank, over a blue that changes each line.
  const H = font.glyphs[0x48];
  const rgb = Buffer.alloc(18 * 16 * 3);
  for (let y = 0; y < 16; y++) {
    for (let x = 0; x < 18; x++) rgb.writeUIntBE(x < 9 && H[y * 9 + x] === '1' ? 0xffffff : 0x40 + 4 * y, (y * 18 + x) * 3, 3);
  }
  const frame = { width: 18, height: 16, rgb };
  const geometry = { cols: 2, rows: 1 };
  assert.equal(h.decodeText(frame, font, geometry).rows[0], 'H ', 'read by itself');
  const scr = h.decodeText(frame, font, { ...geometry, inkOf: [0, 0] });
  assert.equal(scr.rows[0], 'H ');
  assert.equal(scr.cells[0][0].fg, 0xffffff);
  // a cell of one colour has no ink to give
  const black = { width: 9, height: 16, rgb: Buffer.alloc(9 * 16 * 3) };
  assert.throws(() => h.decodeText(black, font, { cols: 1, rows: 1, inkOf: [0, 0] }), /no character/);
});
