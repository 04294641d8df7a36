'use strict';
// emulator/state.js: the probe's record, built here by the probe's own
// layout (its %define lines), read back field by field.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { probeLayout, parseState } = require('../../emulator/state');

const H = probeLayout();

// A record of an 80 x 25 screen whose row 0 says HELLO, with a keyboard
// buffer that wraps round the end of its area.
function record({ screenBytes = 80 * 25 * 2 } = {}) {
  const b = Buffer.alloc(H.SIZE + screenBytes);
  b.write('PRB1', H.MAGIC, 'latin1');
  b[H.EXIT] = 3;
  b[H.EXIT + 1] = 1;
  b[H.MODE] = 3;
  b.writeUInt16LE(80, H.COLS);
  b[H.ROWS1] = 24;
  b[H.CURX] = 5;
  b[H.CURY] = 7;
  b.set([0x0a, 0x14, 0x1e], H.DAC0);
  b[H.PICMASK] = 0x28;
  b[H.KEYWAIT] = 1;
  b.writeUInt16LE(0x2c7a, H.KEY);
  b[H.BREAK] = 0x80;
  // head at the last slot (3Ch), tail past the first (20h): two keys
  b.writeUInt16LE(0x3c, H.KBHEAD);
  b.writeUInt16LE(0x20, H.KBTAIL);
  b.writeUInt16LE(0x2c7a, H.KBBUF + 0x3c - 0x1e);
  b.writeUInt16LE(0x1071, H.KBBUF + 0);
  b.writeUInt32LE(0x12345, H.TICKS);
  b.writeUInt16LE(0x1234, H.VECTORS + 2 * 4); // INT 1Bh offset
  b.writeUInt16LE(0xc800, H.VECTORS + 2 * 4 + 2);
  b.writeUInt16LE(screenBytes, H.SCRLEN);
  for (let i = 0; i < 80 * 25 && 2 * i + 1 < screenBytes; i++) {
    b[H.SIZE + 2 * i] = 'HELLO'.charCodeAt(i) || 32;
    b[H.SIZE + 2 * i + 1] = i < 5 ? 0x1e : 0x07;
  }
  return b;
}

test('the fields, the wrapped keyboard buffer and the screen come back', () => {
  const s = parseState(record());
  assert.strictEqual(s.exitCode, 3);
  assert.strictEqual(s.exitType, 1);
  assert.strictEqual(s.videoMode, 3);
  assert.deepStrictEqual([s.columns, s.rows], [80, 25]);
  assert.deepStrictEqual(s.cursor, { col: 5, row: 7 });
  assert.deepStrictEqual(s.dac0, [0x0a, 0x14, 0x1e]);
  assert.strictEqual(s.picMask, 0x28);
  assert.strictEqual(s.key, 0x2c7a);
  assert.strictEqual(s.breakFlag, true);
  assert.deepStrictEqual(s.keyBuffer, [0x2c7a, 0x1071]);
  assert.strictEqual(s.ticks, 0x12345);
  assert.strictEqual(s.vectors['1B'].text, 'C800:1234');
  assert.strictEqual(s.rowText(0).trimEnd(), 'HELLO');
  assert.strictEqual(s.rowsText.length, 25);
  assert.deepStrictEqual(s.attrs(3, 0, 3), [0x1e, 0x1e, 0x07]);
  assert.strictEqual(s.char(4, 0), 'O');
});

test('no key waiting reads as null; a record still being written is null only when that is allowed', () => {
  const b = record();
  b[H.KEYWAIT] = 0;
  assert.strictEqual(parseState(b).key, null);
  const cut = record().subarray(0, H.SIZE + 100);
  assert.strictEqual(parseState(cut, { partialOk: true }), null);
  assert.strictEqual(parseState(cut.subarray(0, 10), { partialOk: true }), null);
  assert.throws(() => parseState(cut), /cut short: 228 of 4128 bytes/);
  const bad = record();
  bad.write('XXXX', 0, 'latin1');
  assert.throws(() => parseState(bad, { partialOk: true }), /not a probe state record/);
});
