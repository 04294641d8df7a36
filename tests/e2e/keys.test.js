'use strict';
// The key table (emulator/keys.mjs, the page's too) against the emulator:
// every key of it that gives a keystroke reaches the BIOS as its PC key
// (scan code), the shifts and locks set their flags and change the
// keystroke. Left out: Pause (alone it stops the DOSBox-X core; with Ctrl,
// Ctrl-Break, break.test.js) and PrintScreen (INT 05h).

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

// PC scan codes (set 1) of the keys, as the probe reads them (INT 16h
// AH=11h): the grey arrows and the like as their number-pad twins, the
// grey Enter and / with E0h, the enhanced keyboard's mark, in the high
// byte.
const SCAN = {
  Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, BracketLeft: 0x1a, BracketRight: 0x1b,
  Enter: 0x1c, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, Backslash: 0x2b, Comma: 0x33, Period: 0x34,
  Slash: 0x35, Space: 0x39, NumpadMultiply: 0x37, NumpadSubtract: 0x4a, NumpadAdd: 0x4e, NumpadDecimal: 0x53,
  NumpadDivide: 0xe0, NumpadEnter: 0xe0, IntlBackslash: 0x56,
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f, ArrowDown: 0x50,
  PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, Numpad4: 0x4b, Numpad6: 0x4d, Numpad1: 0x4f, Numpad2: 0x50,
  Numpad3: 0x51, Numpad0: 0x52,
};
for (const [first, keys, prefix] of [[0x02, '1234567890', 'Digit'], [0x10, 'QWERTYUIOP', 'Key'], [0x1e, 'ASDFGHJKL', 'Key'], [0x2c, 'ZXCVBNM', 'Key']]) {
  [...keys].forEach((k, i) => { SCAN[`${prefix}${k}`] = first + i; });
}
for (let f = 1; f <= 10; f++) SCAN[`F${f}`] = 0x3a + f;
Object.assign(SCAN, { F11: 0x85, F12: 0x86 });

// A shift held, or a lock turned on, over a key: the keystroke and the
// flag in 40:17.
const SHIFTED = [
  ['ShiftLeft', 0x02, 'KeyA', 0x1e41], ['ShiftRight', 0x01, 'KeyA', 0x1e41],
  ['ControlLeft', 0x04, 'KeyA', 0x1e01], ['ControlRight', 0x04, 'KeyA', 0x1e01],
  ['AltLeft', 0x08, 'KeyA', 0x1e00], ['AltRight', 0x08, 'KeyA', 0x1e00],
];
const LOCKED = [['CapsLock', 0x40, 'KeyA', 0x1e41], ['NumLock', 0x20, 'Numpad5', 0x4c35], ['ScrollLock', 0x10, 'KeyA', 0x1e61]];

c.coreTest('every key of the table reaches the PC as its key; the shifts and locks as theirs', { timeout: 180000 }, async (t, core) => {
  const plain = Object.keys(SCAN);
  const pressed = new Set([...plain, ...[...SHIFTED, ...LOCKED].flatMap(([name, , over]) => [name, over])]);
  const uncovered = Object.keys(h.KEY).filter((k) => !pressed.has(k));
  assert.deepEqual(uncovered.sort(), ['Pause', 'PrintScreen'], 'keys of the table this test does not press');
  // each step: wait for a keystroke, record, empty the buffer
  const batch = ['@echo off', 'PROBE S GO.BIN'];
  for (let n = 0; n < plain.length + SHIFTED.length + LOCKED.length; n++) batch.push(`PROBE W S K${n}.BIN E`);
  const s = await h.startSession({ core, batch, label: 'the key table' });
  const wrong = [];
  let n = 0;
  const record = () => h.waitState(s, `K${n++}.BIN`, { timeout: 5000 });
  try {
    await h.waitState(s, 'GO.BIN');
    for (const name of plain) {
      await s.key(h.KEY[name]);
      const { key } = await record();
      if (key >> 8 !== SCAN[name]) wrong.push(`${name}: ${c.hex4(key)}, not scan code ${c.hex2(SCAN[name])}`);
    }
    for (const [name, flag, over, want] of SHIFTED) {
      s.keyDown(h.KEY[name]);
      await h.sleep(60);
      await s.key(h.KEY[over]);
      const { key, shiftFlags } = await record();
      s.keyUp(h.KEY[name]);
      await h.sleep(60);
      if (key !== want || !(shiftFlags & flag)) wrong.push(`${name} with ${over}: ${c.hex4(key)}, flags ${c.hex2(shiftFlags)}`);
    }
    for (const [name, flag, over, want] of LOCKED) {
      await s.key(h.KEY[name]);
      await s.key(h.KEY[over]);
      const { key, shiftFlags } = await record();
      await s.key(h.KEY[name]);
      if (key !== want || !(shiftFlags & flag)) wrong.push(`${name} on, ${over}: ${c.hex4(key)}, flags ${c.hex2(shiftFlags)}`);
    }
  } finally {
    await s.close();
  }
  assert.deepEqual(wrong, []);
});
