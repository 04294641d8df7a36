'use strict';
// The state record PROBE S writes (probe/PROBE.ASM): a header of named
// fields, then the text screen. The field offsets are read from the
// probe's own %define H_... lines, so the two cannot drift apart; this file
// only says what each field holds.

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');

const PROBE_SOURCE = path.join(__dirname, 'probe', 'PROBE.ASM');
const VECTORS = ['08', '09', '1B', '1C', '23', '24', '33'];

// The header fields read here, by their names in the probe's source.
const FIELDS = ['MAGIC', 'EXIT', 'MODE', 'COLS10', 'PAGE', 'BDAMODE', 'COLS', 'ROWS1', 'CURX', 'CURY',
  'CURX10', 'CURY10', 'CURSHAPE', 'DAC0', 'PICMASK', 'KEYWAIT', 'KEY', 'BREAK', 'SHIFT', 'KBHEAD', 'KBTAIL',
  'KBBUF', 'TICKS', 'PAGESTART', 'VECTORS', 'PSP', 'TOP', 'SCRSEG', 'SCRLEN', 'PORT60', 'SIZE'];

let layout = null;

// { MAGIC: 0, EXIT: 4, ..., SIZE: 128 } from the probe's source.
function probeLayout() {
  if (!layout) {
    const found = {};
    for (const m of fs.readFileSync(PROBE_SOURCE, 'latin1').matchAll(/^%define\s+H_(\w+)\s+(\d+)/gm)) {
      found[m[1]] = Number(m[2]);
    }
    const missing = FIELDS.filter((f) => !(f in found));
    if (missing.length) throw new EmulatorError(`${PROBE_SOURCE} defines no ${missing.map((f) => `H_${f}`).join(', ')}`);
    layout = found;
  }
  return layout;
}

// A far address as segment:offset in hexadecimal, as a debugger writes it
// (C800:0010).
const farAddress = (seg, off) =>
  [seg, off].map((n) => n.toString(16).toUpperCase().padStart(4, '0')).join(':');

// Parses what PROBE S writes. Returns null for a file still being written
// when `partialOk`, throws for anything else that is wrong.
function parseState(data, { partialOk = false } = {}) {
  const H = probeLayout();
  const b = Buffer.from(data);
  if (b.length < H.SIZE || b.toString('latin1', H.MAGIC, H.MAGIC + 4) !== 'PRB1') {
    if (partialOk && b.length < H.SIZE) return null;
    throw new EmulatorError(`not a probe state record (${b.length} bytes)`);
  }
  const scrLen = b.readUInt16LE(H.SCRLEN);
  if (b.length < H.SIZE + scrLen) {
    if (partialOk) return null;
    throw new EmulatorError(`probe state record cut short: ${b.length} of ${H.SIZE + scrLen} bytes`);
  }
  const columns = b.readUInt16LE(H.COLS);
  const rows = b[H.ROWS1] + 1;
  const vectors = {};
  VECTORS.forEach((n, i) => {
    const off = b.readUInt16LE(H.VECTORS + i * 4);
    const seg = b.readUInt16LE(H.VECTORS + i * 4 + 2);
    vectors[n] = { seg, off, text: farAddress(seg, off) };
  });
  // The buffer as the BIOS keeps it at 40:1E-40:3D, from head to tail.
  const kbHead = b.readUInt16LE(H.KBHEAD);
  const kbTail = b.readUInt16LE(H.KBTAIL);
  const keyBuffer = [];
  for (let p = kbHead; p !== kbTail && keyBuffer.length < 16; p = p + 2 >= 0x3e ? 0x1e : p + 2) {
    if (p < 0x1e || p > 0x3c) break; // relocated buffer: not in the record
    keyBuffer.push(b.readUInt16LE(H.KBBUF + p - 0x1e));
  }
  const screen = new Uint8Array(b.subarray(H.SIZE, H.SIZE + scrLen));
  const shownRows = Math.min(rows, Math.floor(scrLen / 2 / Math.max(columns, 1)));
  const textRows = [];
  for (let r = 0; r < shownRows; r++) {
    let line = '';
    for (let c = 0; c < columns; c++) line += String.fromCharCode(screen[(r * columns + c) * 2]);
    textRows.push(line);
  }
  const keyWaiting = b[H.KEYWAIT] === 1;
  return {
    exitCode: b[H.EXIT],
    exitType: b[H.EXIT + 1], // 0 normal end, 1 Ctrl-C/Break, 2 critical error, 3 resident
    videoMode: b[H.MODE],
    int10Columns: b[H.COLS10],
    page: b[H.PAGE],
    bdaMode: b[H.BDAMODE],
    columns,
    rows,
    cursor: { col: b[H.CURX], row: b[H.CURY] },
    cursorInt10: { col: b[H.CURX10], row: b[H.CURY10] },
    cursorShape: b.readUInt16LE(H.CURSHAPE),
    dac0: [b[H.DAC0], b[H.DAC0 + 1], b[H.DAC0 + 2]],
    picMask: b[H.PICMASK],
    port60: b[H.PORT60],
    keyWaiting,
    key: keyWaiting ? b.readUInt16LE(H.KEY) : null,
    keyBuffer,
    bda71: b[H.BREAK],
    breakFlag: (b[H.BREAK] & 0x80) !== 0,
    shiftFlags: b[H.SHIFT],
    ticks: b.readUInt32LE(H.TICKS),
    pageStart: b.readUInt16LE(H.PAGESTART),
    vectors,
    psp: b.readUInt16LE(H.PSP),
    memoryTop: b.readUInt16LE(H.TOP),
    screenSegment: b.readUInt16LE(H.SCRSEG),
    screen, // character, attribute, character, attribute, ...
    rowsText: textRows,
    text: textRows.join('\n'),
    char(col, row) { return String.fromCharCode(screen[(row * columns + col) * 2]); },
    attr(col, row) { return screen[(row * columns + col) * 2 + 1]; },
    // attributes of a run of cells
    attrs(col, row, count) {
      const out = [];
      for (let i = 0; i < count; i++) out.push(screen[(row * columns + col + i) * 2 + 1]);
      return out;
    },
    rowText(row) { return textRows[row]; },
  };
}

module.exports = { PROBE_SOURCE, probeLayout, parseState };
