'use strict';
// Reads text off a picture of the VGA text screen (720 x 400, 9 x 16 cells).
//
// The glyphs are learned from the same DOSBox core the page runs, in Node:
// a batch file echoes every character the checks need, and the cells of
// its screen become the reference. A cell is matched by its shape only
// (bright pixels against the rest), so any colours and the mouse cursor's
// inverted cell read the same.

const path = require('path');

const WEB = path.resolve(__dirname, '../../web');
const CELL_W = 9;
const CELL_H = 16;
const ALPHABET = [
  'ABCDEFGHIJKLMNOPQRSTUVWXYZ',
  'abcdefghijklmnopqrstuvwxyz',
  '0123456789!"-.=',
];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A picture: { width, height, rgb } with 3 bytes a pixel.
function pixel(pic, x, y) {
  const i = (y * pic.width + x) * 3;
  return [pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]];
}

// The shape of the cell at 0-based column, row: '1' for a bright pixel.
function cellShape(pic, col, row) {
  let bits = '';
  for (let y = 0; y < CELL_H; y++) {
    for (let x = 0; x < CELL_W; x++) {
      const [r, g, b] = pixel(pic, col * CELL_W + x, row * CELL_H + y);
      bits += (r + g + b) / 3 > 100 ? '1' : '0';
    }
  }
  return bits;
}

const invert = (bits) => bits.replace(/[01]/g, (c) => (c === '1' ? '0' : '1'));

function distance(a, b) {
  let d = 0;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) d++;
  return d;
}

class Font {
  constructor(glyphs) {
    this.glyphs = glyphs; // Map shape -> character
    this.glyphs.set('0'.repeat(CELL_W * CELL_H), ' ');
  }

  // '?' for a cell that matches no glyph closely enough.
  char(shape) {
    for (const s of [shape, invert(shape)]) {
      const exact = this.glyphs.get(s);
      if (exact !== undefined) return exact;
    }
    // A blinking text cursor adds up to two lines of 9 pixels.
    let best = '?';
    let bestD = 2 * CELL_W + 1;
    for (const [g, c] of this.glyphs) {
      const d = Math.min(distance(g, shape), distance(g, invert(shape)));
      if (d < bestD) [best, bestD] = [c, d];
    }
    return best;
  }

  // The 0-based row of a text-mode picture as a string, trailing blanks cut.
  row(pic, row) {
    let text = '';
    for (let col = 0; col < pic.width / CELL_W; col++) text += this.char(cellShape(pic, col, row));
    return text.trimEnd();
  }

  rows(pic) {
    const out = [];
    for (let r = 0; r < pic.height / CELL_H; r++) out.push(this.row(pic, r));
    return out;
  }
}

const CONF = `[sdl]
autolock=false
[dosbox]
machine=vgaonly
memsize=16
[cpu]
core=normal
cycles=fixed 3000
[mixer]
nosound=true
[sblaster]
sbtype=none
[speaker]
pcspeaker=false
[autoexec]
mount c .
c:
_FONT.BAT
`;

// Runs the echo batch in DOSBox (Node) and learns its glyphs.
async function learnFont({ timeoutMs = 30000 } = {}) {
  require(require.resolve('emulators', { paths: [WEB] }));
  const emu = global.emulators;
  emu.pathPrefix = path.dirname(require.resolve('emulators', { paths: [WEB] })) + '/';
  globalThis.ImageData ??= class ImageData {
    constructor(data, width, height) { Object.assign(this, { data, width, height }); }
  };
  const batch = ['@echo off', 'cls', ...ALPHABET.map((l) => `echo ${l}`), 'echo x>DONE.TXT', ''].join('\r\n');
  const ci = await emu.dosboxNode([
    CONF,
    { path: '_FONT.BAT', contents: new TextEncoder().encode(batch) },
  ]);
  let last = null;
  ci.events().onFrame((rgb) => {
    if (rgb) last = { width: ci.width(), height: ci.height(), rgb: Uint8Array.from(rgb) };
  });
  try {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      if (Date.now() > deadline) throw new Error('font probe: the echo batch did not finish');
      const tree = await ci.fsTree();
      if ((tree.nodes || []).some((n) => n.name.toUpperCase() === 'DONE.TXT') && last) break;
      await sleep(100);
    }
    await sleep(300); // the prompt after the batch may still be drawing
    const pic = last;
    if (pic.width !== 720 || pic.height !== 400) throw new Error(`font probe: screen is ${pic.width}x${pic.height}`);
    const glyphs = new Map();
    ALPHABET.forEach((line, row) => {
      [...line].forEach((c, col) => glyphs.set(cellShape(pic, col, row), c));
    });
    const wanted = ALPHABET.join('').length;
    if (glyphs.size !== wanted) throw new Error(`font probe: ${glyphs.size} distinct glyphs for ${wanted} characters`);
    return new Font(glyphs);
  } finally {
    await ci.exit().catch(() => {});
  }
}

module.exports = { learnFont, pixel, CELL_W, CELL_H };
