'use strict';
// web/view.mjs: the screen's scaling, the screenshot's size, the text view's
// news and the font's packing.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { crisp, shotSize, fillImage, areaResample, changedRows, CP437, screenRows, packGlyphs, unpackGlyphs } = require('../../web/view.mjs');

test('the screen is crisp only where it has a device pixel for every pixel of the picture', () => {
  for (const [box, dpr, picture, want] of [
    [[720, 540], 1, [720, 400], true],   // a desk, at its own width
    [[1000, 750], 1, [720, 400], true],
    [[719, 539], 1, [720, 400], false],  // a pixel short: a column would go
    [[390, 292.5], 1, [720, 400], false], // a phone at density 1
    [[390, 292.5], 2, [720, 400], true],
    [[390, 292.5], 3, [640, 400], true],
    [[600, 450], 1, [640, 400], false],
    [[640, 300], 1, [640, 400], false],  // wide enough, too low
  ]) {
    const [boxWidth, boxHeight] = box;
    const [width, height] = picture;
    assert.strictEqual(crisp({ boxWidth, boxHeight, dpr, width, height }), want, `${box} at ${dpr} for ${picture}`);
  }
});

test('a frame of 3 or 4 bytes a pixel becomes an opaque image and a frame to decode', () => {
  // two pixels: (1, 2, 3) and (4, 5, 6)
  for (const given of [{ rgb: Uint8Array.of(1, 2, 3, 4, 5, 6, 9, 9) }, { rgba: Uint8Array.of(1, 2, 3, 0, 4, 5, 6, 7) }]) {
    const out = new Uint8ClampedArray(8).fill(77);
    const frame = fillImage(out, { ...given, width: 2, height: 1 });
    assert.deepEqual([...out], [1, 2, 3, 255, 4, 5, 6, 255], Object.keys(given)[0]);
    assert.deepEqual([...frame.rgb], [1, 2, 3, 4, 5, 6]);
    assert.deepEqual([frame.width, frame.height], [2, 1]);
  }
  assert.strictEqual(fillImage(new Uint8ClampedArray(8), { rgb: Uint8Array.of(1, 2, 3), width: 2, height: 1 }), null);
  assert.strictEqual(fillImage(new Uint8ClampedArray(8), { width: 2, height: 1 }), null);
});

test('a screenshot is 4:3 at the picture\'s width', () => {
  assert.deepEqual(shotSize(720), { width: 720, height: 540 });
  assert.deepEqual(shotSize(640), { width: 640, height: 480 });
});

test('a change is told as the rows that changed, blank ones left out', () => {
  const before = ['Mouse Installed !', 'X = 10   ', 'Y = 3', ''];
  assert.deepEqual(changedRows(null, before), ['Mouse Installed !', 'X = 10', 'Y = 3']);
  assert.deepEqual(changedRows(before, ['Mouse Installed !', 'X = 40   ', 'Y = 3', '']), ['X = 40']);
  assert.deepEqual(changedRows(before, before), []);
  assert.deepEqual(changedRows(before, ['Mouse Installed !', '', 'Y = 3', '']), []);
});

test('the font goes to the page as hex and comes back bit for bit', () => {
  const glyphs = ['0'.repeat(144), '1'.repeat(144), '1000'.repeat(36), `${'0'.repeat(143)}1`];
  const packed = packGlyphs(glyphs);
  assert.deepEqual(packed.map((h) => h.length), [36, 36, 36, 36]);
  assert.deepEqual(unpackGlyphs(packed), glyphs);
});

test('the screen\'s characters read as the PC shows them (code page 437)', () => {
  assert.strictEqual([...CP437].length, 256);
  for (const [code, ch] of [[0, ' '], [1, '☺'], [32, ' '], [65, 'A'], [126, '~'], [127, '⌂'], [128, 'Ç'], [176, '░'],
    [179, '│'], [196, '─'], [201, '╔'], [219, '█'], [224, 'α'], [254, '■'], [255, '\u00a0']]) {
    assert.strictEqual(CP437[code], ch, `code ${code}`);
  }
  const cell = (code) => ({ code });
  assert.deepEqual(screenRows({ cells: [[cell(72), cell(105), cell(32)], [cell(219), cell(null), cell(0)]] }), ['Hi', '█']);
});

test('drawn smaller, the area-averaged resample keeps every scan line of text and the picture\'s mean', () => {
  // mousestat's real screen (screen.test.js's fixtures), light grey on black
  const rgb = zlib.gunzipSync(fs.readFileSync(path.join(__dirname, 'screens', 'mousestat-dosbox-plain.rgb.gz')));
  const frame = { rgb, width: 720, height: 400 };
  const lit = (pic, w, y, bytes) => { let m = 0; for (let x = 0; x < w; x++) m = Math.max(m, pic[(y * w + x) * bytes]); return m; };
  for (const [w, h] of [[320, 240], [390, 292], [719, 399], [200, 150]]) {
    const out = new Uint8ClampedArray(w * h * 4);
    areaResample(frame, w, h, out);
    // Each lit scan line of the picture lights a row it falls on, with at
    // least half of the light its share of that row gives.
    for (let y = 0; y < 400; y++) {
      const m = lit(rgb, 720, y, 3);
      if (!m) continue;
      const rows = [Math.floor((y * h) / 400), Math.min(h - 1, Math.floor(((y + 1) * h - 1e-6) / 400))];
      const least = (m * Math.min(1, h / 400)) / 2;
      assert.ok(Math.max(...rows.map((row) => lit(out, w, row, 4))) >= least - 1, `${w}x${h}: scan line ${y} is lost (rows ${rows})`);
    }
    let sumIn = 0;
    let sumOut = 0;
    for (let i = 0; i < rgb.length; i += 3) sumIn += rgb[i];
    for (let i = 0; i < out.length; i += 4) sumOut += out[i];
    assert.ok(Math.abs(sumIn / (720 * 400) - sumOut / (w * h)) < 0.5, `${w}x${h}: the mean changed`);
    assert.ok(out.every((v, i) => i % 4 !== 3 || v === 255));
  }
});
