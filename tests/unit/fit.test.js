'use strict';
// bench/fit.js: the gradient fit on bars drawn here with a known slope,
// and BENCHRUN's records in frames and passes.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const fit = require('../../bench/fit');

// The blue levels of 400 scan lines whose gradient entry grows by `slope`
// a line from `start`: entry e shows blue e on the way up (1-63) and
// 126 - e on the way down; `halves`: as blueLines reads DOSBox's levels,
// two entries to a level.
function bars(slope, start = 1, halves = false) {
  return Array.from({ length: 400 }, (_, y) => {
    const e = (start + slope * y) % fit.ENTRIES;
    const b = Math.round(e <= 63 ? e : fit.ENTRIES - e);
    return halves ? (b >> 1) * 2 + 0.5 : b;
  });
}

test('fitLines finds the entries a line of bars, rising or falling at the top, over several walks, on half levels too', () => {
  for (const [slope, start, halves] of [[0.3, 1], [0.7, 40], [1.5, 63], [2.5, 1], [0.7, 100], [1.5, 80],
    [0.3, 1, true], [0.3, 40, true], [0.7, 1, true], [0.7, 100, true]]) {
    const r = fit.fitLines(bars(slope, start, halves));
    const what = `slope ${slope} from ${start}${halves ? ' on half levels' : ''}`;
    assert.ok(Math.abs(r.entriesPerLine - slope) < 0.01, `${what}: fitted ${r.entriesPerLine}`);
    assert.ok(r.rms < 1, `${what}: rms ${r.rms}`);
  }
  assert.strictEqual(fit.fitLines(new Array(400).fill(20)), null, 'bars standing still');
});

test('blueLines reads each scan line\'s blue level, whole on DOSBox-X and as half a step on DOSBox', () => {
  const width = 720;
  const frame = { width, height: 2, rgb: new Uint8Array(width * 2 * 3) };
  for (let x = 0; x < width; x++) {
    frame.rgb[x * 3 + 2] = (21 << 2) | (21 >> 4); // DOSBox-X's level 21
    frame.rgb[(width + x) * 3 + 2] = (21 >> 1) << 3; // DOSBox's level 21 or 20
  }
  frame.rgb[9 * 3 + 2] = 255; // one pixel of text: the median leaves it out
  assert.deepStrictEqual(fit.blueLines(frame, 'dosboxx'), [21, 20]);
  assert.deepStrictEqual(fit.blueLines(frame, 'dosbox'), [20.5, 20.5]);
});

test('rasterFigures: the mean fit in passes a line and DAC writes a frame, and the spread', () => {
  const r = fit.rasterFigures([0.5, 0.8, 0.6].map((entriesPerLine) => ({ entriesPerLine, rms: 0.1 })));
  assert.ok(Math.abs(r.passesPerLine - (1.9 / 3) * fit.PASSES_PER_ENTRY) < 1e-12, 'the mean, not the median 0.6');
  assert.ok(Math.abs(r.dacWritesPerFrame - r.passesPerLine * fit.LINES) < 1e-9);
  assert.ok(Math.abs(r.spread - 0.3 / (1.9 / 3)) < 1e-12);
  assert.strictEqual(r.frames, 3);
});

// BENCHRUN F's record: ticks, PIT count and IRR at each mode set.
function farewellRecord([t0, c0, irr0], [t1, c1, irr1]) {
  const b = Buffer.alloc(16);
  b.writeUInt32LE(t0, 0); b.writeUInt16LE(c0, 4); b[6] = irr0;
  b.writeUInt32LE(t1, 8); b.writeUInt16LE(c1, 12); b[14] = irr1;
  return b;
}
const frames = (counts) => (counts / fit.PIT_HZ) * fit.FRAME_HZ;

test('farewellFrames: the PIT time between the mode sets, a wrapped count with its tick still pending counted', () => {
  // from the start of tick 10 (count 0 reads as 65536) to half-way into tick 12
  assert.strictEqual(fit.farewellFrames(farewellRecord([10, 0, 0], [12, 32768, 0])), frames(2 * 65536 + 32768));
  // at the end the count has wrapped (near 65536) but IRQ0 is still pending
  assert.strictEqual(fit.farewellFrames(farewellRecord([10, 0, 0], [11, 65000, 1])), frames(65536 + 536 + 65536));
  // a pending IRQ0 with a count low in the tick is the tick already counted
  assert.strictEqual(fit.farewellFrames(farewellRecord([10, 0, 0], [11, 100, 1])), frames(65536 + 65436));
  assert.throws(() => fit.farewellFrames(farewellRecord([0, 0, 0], [12, 0, 0])), /mode set was not seen/);
});

test('mousePasses: calls a frame over a full window; a window that did not fill is an error', () => {
  const b = Buffer.alloc(16);
  b.writeUInt32LE(1000, 0);
  b.writeUInt16LE(18, 4);
  assert.throws(() => fit.mousePasses(b), /did not fill/);
  b[6] = 1;
  assert.strictEqual(fit.mousePasses(b), 1000 / frames(18 * 65536));
});

test('the counting window is read from BENCHRUN\'s source', () => {
  assert.strictEqual(fit.mouseWindowTicks(), 18);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fit-'));
  fs.writeFileSync(path.join(dir, 'b.asm'), 'WINDOWS equ 3\n');
  assert.throws(() => fit.mouseWindowTicks(path.join(dir, 'b.asm')), /defines no WINDOW/);
  fs.rmSync(dir, { recursive: true });
});

test('lineFit: the least-squares line through points, and how far they lie from it', () => {
  const exact = fit.lineFit([[3000, 24], [10000, 52], [30000, 132]]);
  assert.ok(Math.abs(exact.intercept - 12) < 1e-9 && Math.abs(exact.slope - 0.004) < 1e-12 && exact.rms < 1e-9);
  const off = fit.lineFit([[0, 0], [1, 2], [2, 0]]);
  assert.ok(Math.abs(off.slope) < 1e-12 && Math.abs(off.intercept - 2 / 3) < 1e-12);
  assert.ok(Math.abs(off.rms - Math.sqrt(8 / 9)) < 1e-12);
  assert.throws(() => fit.lineFit([[1, 1]]), /two points/);
});
