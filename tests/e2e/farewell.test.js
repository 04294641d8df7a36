'use strict';
// FAREWELL.COM: the random pixel field read from frames, and the closing
// line a key brings.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

// 65,535 uniform draws over 64,000 places leave a place undrawn with
// probability (1 - 1/64000)^65535; a drawn place is black when its colour
// is one of the 10 black entries of the default mode-13h palette (0, 16
// and 248-255).
const UNDRAWN = (1 - 1 / 64000) ** 65535;
const BLACK_SHARE = UNDRAWN + (1 - UNDRAWN) * (10 / 256);

// The 320 x 200 field of a mode-13h frame (640 x 400, pixels doubled) as
// one colour number a pixel.
function field(frame) {
  assert.equal(`${frame.width}x${frame.height}`, '640x400', 'the frame is not the 320 x 200 graphics mode');
  const out = new Int32Array(64000);
  for (let y = 0; y < 200; y++) for (let x = 0; x < 320; x++) out[y * 320 + x] = h.colourAt(frame, 2 * x, 2 * y);
  return out;
}

function checkField(px, what) {
  const share = (y0, y1, x0, x1) => {
    let black = 0;
    for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) black += px[y * 320 + x] === 0 ? 1 : 0;
    return black / ((y1 - y0) * (x1 - x0));
  };
  const all = share(0, 200, 0, 320);
  assert.ok(Math.abs(all - BLACK_SHARE) < 0.01,
    `${what}: ${(all * 100).toFixed(2)} % of the pixels are black, expected ${(BLACK_SHARE * 100).toFixed(2)} % (65,535 draws over 64,000 places)`);
  // the draws reach every part of the screen alike
  for (const [name, y0, y1, x0, x1] of [['top left', 0, 100, 0, 160], ['top right', 0, 100, 160, 320],
    ['bottom left', 100, 200, 0, 160], ['bottom right', 100, 200, 160, 320]]) {
    const q = share(y0, y1, x0, x1);
    assert.ok(Math.abs(q - BLACK_SHARE) < 0.025,
      `${what}: the ${name} quarter is ${(q * 100).toFixed(2)} % black, expected ${(BLACK_SHARE * 100).toFixed(2)} %`);
  }
  const colours = new Set(px).size;
  assert.ok(colours >= 200, `${what}: ${colours} colours in the field, expected 200 or more`);
}

const { finishedField } = c;

c.coreTest('the field matches 65,535 random pixels, two runs differ, and each ends alike', async (t, core) => {
  const fields = [];
  const r = await h.runSequence({
    core,
    runs: [1, 2].map(() => ({
      com: 'FAREWELL.COM',
      after: ['PROBE E'],
      during: async (s, n) => {
        const px = field(await finishedField(s));
        checkField(px, `run ${n}`);
        fields.push(px);
        // Shift alone puts no keystroke in the buffer: the wait goes on.
        s.keyDown(h.KEY.ShiftLeft);
        await h.sleep(600);
        s.keyUp(h.KEY.ShiftLeft);
        await h.sleep(300);
        assert.equal(await s.hasFile(`A${n}.BIN`), false, 'Shift alone ended the wait');
        assert.equal(s.frame.width, 640, 'Shift alone ended the graphics screen');
        await s.key(h.KEY.Space);
      },
    })),
    timeout: 60000,
  });
  let same = 0;
  for (let i = 0; i < 64000; i++) same += fields[0][i] === fields[1][i] ? 1 : 0;
  assert.ok(same < 64000 * 0.6, `two runs left ${(same / 640).toFixed(1)} % of the pixels alike, expected two different fields`);
  for (const [i, run] of r.runs.entries()) {
    c.expectState(run.state, {
      exitCode: 0, videoMode: 0x03, cursor: [1, 3], key: 0x3920, screen: c.farewellScreen(),
    }, `run ${i + 1}`);
    c.expectVectorsKept(run.before, run.state, `run ${i + 1}`);
  }
});

// What the console took at start-up decides where the line goes and in
// which attribute, whatever the mode sets in between.
const endings = [
  { name: 'from 80 x 25 in light grey on blue', setup: 'A 17', want: { cursor: [1, 3], screen: c.farewellScreen({ attr: 0x17 }) } },
  { name: 'from 40 x 25: the line breaks after column 40', setup: 'M 01', want: { cursor: [1, 4], screen: c.farewellScreen({ window: 40 }) } },
  { name: 'with a key typed ahead: it ends once drawn, the key stays', setup: 'K 1F73', typedAhead: true, want: { cursor: [1, 3], key: 0x1F73, screen: c.farewellScreen() } },
];
for (const e of endings) {
  c.coreTest(`closing line ${e.name}`, async (t, core) => {
    const r = await h.runProgram({
      core, com: 'FAREWELL.COM', setup: [`PROBE ${e.setup}`],
      during: e.typedAhead ? null : async (s) => {
        await finishedField(s);
        await s.key(h.KEY.Enter);
      },
    });
    c.expectState(r.state, { exitCode: 0, videoMode: 0x03, key: 0x1C0D, ...e.want });
  });
}
