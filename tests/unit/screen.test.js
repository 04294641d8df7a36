'use strict';
// emulator/screen.mjs: glyphs read off a font table, and text and colours
// read back from frames drawn here with a made-up font and from real
// screens of the three programs on both cores (screens/).

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { glyphsFromFrame, makeFont, decodeText, UNKNOWN } = require('../../emulator/screen.mjs');
const { unpackGlyphs } = require('../../web/view.mjs');
const { FAREWELL_TEXT } = require('../texts');

// 256 glyphs of 9 x 16 as '0'/'1' strings, row by row: 0, 32 and 255 blank
// as in the emulators' fonts, 196 the horizontal line (row 8), every other
// code its bits as rows 2 to 9 of columns 1-7, nothing on rows 13-15.
const LINE = 196;
const GLYPHS = Array.from({ length: 256 }, (_, code) => {
  const bits = new Array(144).fill('0');
  if (code === LINE) for (let x = 0; x < 9; x++) bits[8 * 9 + x] = '1';
  else if (![0, 32, 255].includes(code)) {
    for (let b = 0; b < 8; b++) if (code & (1 << b)) for (let x = 1; x < 8; x++) bits[(2 + b) * 9 + x] = '1';
  }
  return bits.join('');
});
const FONT = makeFont(GLYPHS);

// A frame of `rows` (strings) in cells of 9 x 16 pixels times `sx`;
// `ink(x, y)` and `paper(x, y)` give each pixel's colour.
function drawText(rows, { cols = rows[0].length, sx = 1, ink = () => 0xffff55, paper = () => 0x0000aa } = {}) {
  const width = cols * 9 * sx;
  const height = rows.length * 16;
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const cx = Math.floor(x / sx);
      const code = (rows[Math.floor(y / 16)][Math.floor(cx / 9)] || ' ').charCodeAt(0);
      const on = GLYPHS[code][(y % 16) * 9 + (cx % 9)] === '1';
      const c = on ? ink(x, y) : paper(x, y);
      rgb.set([c >> 16, (c >> 8) & 0xff, c & 0xff], (y * width + x) * 3);
    }
  }
  return { rgb, width, height };
}

test('text and colours come back from a frame, blanks with no ink', () => {
  const scr = decodeText(drawText(['Hi 42', 'A~z!@']), FONT, { cols: 5, rows: 2 });
  assert.deepStrictEqual(scr.rows, ['Hi 42', 'A~z!@']);
  assert.strictEqual(scr.text, 'Hi 42\nA~z!@');
  assert.deepStrictEqual(scr.cells[0][0], { ch: 'H', code: 72, fg: 0xffff55, bg: 0x0000aa });
  assert.deepStrictEqual(scr.cells[0][2], { ch: ' ', code: 32, fg: null, bg: 0x0000aa });
});

test('ink darker than the paper, a cursor on the bottom scan lines, a 40-column screen of doubled pixels', () => {
  const dark = decodeText(drawText(['Ok'], { ink: () => 0x000000, paper: () => 0xaaaaaa }), FONT, { cols: 2, rows: 1 });
  assert.deepStrictEqual([dark.rows[0], dark.cells[0][1].fg, dark.cells[0][1].bg], ['Ok', 0x000000, 0xaaaaaa]);
  const cursor = drawText(['Ok']);
  for (let y = 14; y < 16; y++) for (let x = 0; x < 9; x++) cursor.rgb.set([0xff, 0xff, 0x55], (y * 18 + x) * 3);
  assert.strictEqual(decodeText(cursor, FONT, { cols: 2, rows: 1 }).rows[0], 'Ok');
  assert.strictEqual(decodeText(drawText(['Wide'], { sx: 2 }), FONT, { cols: 4, rows: 1 }).rows[0], 'Wide');
});

test('a blank under the text cursor reads as a blank, not as the paper of a full block', () => {
  const withBlock = makeFont(GLYPHS.map((g, code) => (code === 219 ? '1'.repeat(144) : g)));
  const cursor = drawText(['  ']);
  for (let y = 14; y < 16; y++) for (let x = 9; x < 18; x++) cursor.rgb.set([0xff, 0xff, 0x55], (y * 18 + x) * 3);
  assert.deepStrictEqual(decodeText(cursor, withBlock, { cols: 2, rows: 1 }).cells[0][1], { ch: ' ', code: 32, fg: null, bg: 0x0000aa });
});

test('a cell that is no glyph reads as U+FFFD', () => {
  const frame = drawText(['AB']);
  frame.rgb.set([0xff, 0xff, 0x55], (0 * 18 + 0) * 3); // a stray pixel in the top left corner of A
  const scr = decodeText(frame, FONT, { cols: 2, rows: 1 });
  assert.strictEqual(scr.rows[0], `${UNKNOWN}B`);
  assert.strictEqual(scr.cells[0][0].code, null);
});

// Raster's bars: a new blue every scan line, or every second one.
const bars = (x, y) => 0x40 + 3 * y;
const wideBars = (x, y) => 0x40 + 3 * (y >> 1);

test('over a new colour every scan line a blank reads as one, also where one scan line of it would be a glyph; fg and inkOf agree', () => {
  const wide = decodeText(drawText(['H '], { ink: () => 0xffffff, paper: wideBars }), FONT, { cols: 2, rows: 1 });
  assert.strictEqual(wide.rows[0], 'H ');
  assert.strictEqual(wide.cells[0][1].bg, 0x40);
  // scan line 8 of the blank, in a blue of its own across the screen, is
  // background, not the line glyph
  const frame = drawText(['H '], { ink: () => 0xffffff, paper: bars });
  assert.strictEqual(decodeText(frame, FONT, { cols: 2, rows: 1 }).rows[0], 'H ');
  const scr = decodeText(frame, FONT, { cols: 2, rows: 1, inkOf: [0, 0] });
  assert.strictEqual(scr.rows[0], 'H ');
  assert.strictEqual(scr.cells[0][0].fg, 0xffffff);
  assert.strictEqual(decodeText(frame, FONT, { cols: 2, rows: 1, fg: [0xff, 0xff, 0xff] }).rows[0], 'H ');
});

test('a frame of another geometry, fg with inkOf, and an ink cell with no character are errors', () => {
  const frame = drawText(['AB']);
  assert.throws(() => decodeText(frame, FONT), /18x16 frame is no 80x25 text screen/);
  assert.throws(() => decodeText(frame, FONT, { cols: 4, rows: 1 }), /no 4x1 text screen/);
  assert.throws(() => decodeText(frame, FONT, { cols: 2, rows: 1, fg: 0xffffff, inkOf: [0, 0] }), /not both/);
  assert.throws(() => decodeText(drawText(['  ']), FONT, { cols: 2, rows: 1, inkOf: [0, 1] }), /no character/);
});

// PROBE F's screen: the 256 characters from the top left, 80 a row.
const tableFrame = (glyphs = GLYPHS) => {
  const rows = [];
  for (let r = 0; r < 25; r++) {
    let line = '';
    for (let c = 0; c < 80; c++) line += String.fromCharCode(r * 80 + c < 256 ? r * 80 + c : 32);
    rows.push(line);
  }
  return drawText(rows);
};

test('glyphsFromFrame reads the 256 glyphs off the font table, and nothing off a table not yet drawn', () => {
  assert.deepStrictEqual(glyphsFromFrame(tableFrame()), GLYPHS);
  const half = tableFrame();
  half.rgb.fill(0, (16 * 720 + 0) * 3); // rows 1 and below still empty
  assert.strictEqual(glyphsFromFrame(half), null);
  assert.strictEqual(glyphsFromFrame(drawText(['AB'])), null);
});

// Real screens: each program as the page runs it, on each core, the text
// cursor shown and not (screens/capture.js took them from the emulators),
// read with the page's font. Raster's bars give many of its cells a
// background of a new colour every scan line; its rows of text and the
// cursor below them sit on them.
const PAGE_FONT = makeFont(unpackGlyphs(JSON.parse(fs.readFileSync(path.join(__dirname, '../../web/font.json'), 'utf8')).glyphs));
const SCREENS = {
  raster: {
    0: `${' '.repeat(33)}HI EVERYONE !`,
    1: `${' '.repeat(33)}-------------`,
    2: `${' '.repeat(9)}This is the example for the RASTER EFFECT wrote by VELDRANO`,
    19: `${' '.repeat(28)}Press Any Key To Continue`,
  },
  mousestat: { 0: 'Mouse Installed !', 1: '"ESC" To Exit..', 2: 'X = 40', 3: 'Y = 12', 4: 'BUTTONS = NONE' },
  farewell: { 0: FAREWELL_TEXT },
};

test('real screens of the three programs read as what they wrote, over raster\'s bars and under the cursor, on both cores', () => {
  for (const [program, rows] of Object.entries(SCREENS)) {
    for (const core of ['dosboxx', 'dosbox']) {
      for (const kind of ['cursor', 'plain']) {
        const file = path.join(__dirname, 'screens', `${program}-${core}-${kind}.rgb.gz`);
        const scr = decodeText({ rgb: zlib.gunzipSync(fs.readFileSync(file)), width: 720, height: 400 }, PAGE_FONT);
        const want = Array.from({ length: 25 }, (_, r) => rows[r] || '');
        assert.deepStrictEqual(scr.rows.map((r) => r.trimEnd()), want, `${program} on ${core}, ${kind}`);
      }
    }
  }
});

test('a line-drawing character on a plain background still reads as one', () => {
  const scr = decodeText(drawText([`a${String.fromCharCode(LINE)}b   `]), FONT, { cols: 6, rows: 1 });
  assert.strictEqual(scr.rows[0], `a${String.fromCharCode(LINE)}b   `);
});
