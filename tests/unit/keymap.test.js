'use strict';
// web/keymap.mjs: the page's keyboard over the one key table.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { keyFor } = require('../../web/keymap.mjs');

// The DOM codes of a PC keyboard (the 102-key one, with the key left of Z),
// but Tab, which leaves the screen, and Pause, which goes only with Ctrl;
// the emulator has no Windows or menu keys.
const PC_KEYBOARD = [
  'Escape', ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`), 'PrintScreen', 'ScrollLock',
  'Backquote', ...Array.from({ length: 10 }, (_, i) => `Digit${i}`), 'Minus', 'Equal', 'Backspace',
  ...'QWERTYUIOPASDFGHJKLZXCVBNM'.split('').map((c) => `Key${c}`),
  'BracketLeft', 'BracketRight', 'Backslash', 'CapsLock', 'Semicolon', 'Quote', 'Enter',
  'ShiftLeft', 'Comma', 'Period', 'Slash', 'ShiftRight',
  'IntlBackslash', 'ControlLeft', 'AltLeft', 'Space', 'AltRight', 'ControlRight',
  'Insert', 'Home', 'PageUp', 'Delete', 'End', 'PageDown', 'ArrowUp', 'ArrowLeft', 'ArrowDown', 'ArrowRight',
  'NumLock', 'NumpadDivide', 'NumpadMultiply', 'NumpadSubtract', 'NumpadAdd', 'NumpadEnter', 'NumpadDecimal',
  ...Array.from({ length: 10 }, (_, i) => `Numpad${i}`),
];
const key = (code, mods = {}) => ({ code, ctrlKey: false, metaKey: false, ...mods });

test('every key of a PC keyboard reaches the program, each with a code of its own', () => {
  const codes = PC_KEYBOARD.filter((c) => !['F5', 'F11', 'F12'].includes(c)).map((c) => {
    const code = keyFor(key(c), false);
    assert.strictEqual(typeof code, 'number', c);
    return code;
  });
  assert.strictEqual(new Set(codes).size, codes.length, 'two keys share a code');
  // as the emulator numbers them (GLFW): the numpad's operators
  assert.deepEqual(['NumpadAdd', 'NumpadSubtract', 'NumpadMultiply', 'NumpadDivide', 'NumpadDecimal'].map((c) => keyFor(key(c))),
    [334, 333, 332, 331, 330]);
});

test('the browser keeps reload, full screen, its tools and zoom; Tab; Pause goes only with Ctrl', () => {
  for (const [e, ctrlHeld, want] of [
    [key('F5'), false, undefined], [key('F11'), false, undefined], [key('F12'), false, undefined],
    [key('KeyR', { ctrlKey: true }), true, undefined], [key('NumpadAdd', { ctrlKey: true }), true, undefined],
    [key('Minus', { metaKey: true }), false, undefined], [key('Digit0', { ctrlKey: true }), true, undefined],
    [key('Tab'), false, undefined],
    [key('Pause'), false, undefined], [key('Pause', { ctrlKey: true }), true, 284],
    [key('KeyR'), false, 82], [key('NumpadAdd'), false, 334], [key('KeyC', { ctrlKey: true }), true, 67],
    [key('IntlYen'), false, undefined], [key('toString'), false, undefined],
  ]) {
    assert.strictEqual(keyFor(e, ctrlHeld), want, JSON.stringify(e));
  }
});
