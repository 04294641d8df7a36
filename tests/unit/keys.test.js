'use strict';
// emulator/keys.mjs: the one key table, the names of keys, the mouse
// buttons, and the file loaded the way the page loads it.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { KEY, keyCode, MOUSE, mouseButton } = require('../../emulator/keys.mjs');

test('the table gives the emulator\'s (GLFW) codes by the browser\'s key names, each code once', () => {
  for (const [name, code] of [['KeyA', 65], ['KeyZ', 90], ['Digit0', 48], ['Digit9', 57], ['Space', 32],
    ['Escape', 256], ['Enter', 257], ['ArrowUp', 265], ['F1', 290], ['F12', 301], ['Numpad0', 320], ['Numpad9', 329],
    ['NumpadDecimal', 330], ['NumpadDivide', 331], ['NumpadMultiply', 332], ['NumpadSubtract', 333], ['NumpadAdd', 334],
    ['NumpadEnter', 335], ['Pause', 284], ['ControlLeft', 341], ['ControlRight', 345], ['ShiftLeft', 340]]) {
    assert.strictEqual(KEY[name], code, name);
  }
  const codes = Object.values(KEY);
  assert.strictEqual(new Set(codes).size, codes.length, 'two keys share a code');
  assert.throws(() => { 'use strict'; KEY.Escape = 1; }, TypeError);
});

test('keyCode: letters, digits, a blank, the names on the keys and the browser\'s names', () => {
  for (const [name, code] of [['a', 65], ['A', 65], ['7', 55], [' ', 32], ['Esc', 256], ['Ctrl', 341],
    ['PgDn', 267], ['Del', 261], ['Escape', 256], ['KeyQ', 81], ['F5', 294]]) {
    assert.strictEqual(keyCode(name), code, JSON.stringify(name));
  }
  for (const name of ['', '!', 'AB', 'Foo', 'toString', 'constructor', undefined]) {
    assert.throws(() => keyCode(name), /no key/, JSON.stringify(name));
  }
});

test('mouse buttons: the browser\'s 0 left, 1 middle, 2 right to the emulator\'s', () => {
  assert.strictEqual(mouseButton(0), MOUSE.LEFT);
  assert.strictEqual(mouseButton(1), MOUSE.MIDDLE);
  assert.strictEqual(mouseButton(2), MOUSE.RIGHT);
  assert.strictEqual(MOUSE.RIGHT, 1);
  assert.strictEqual(mouseButton(3), undefined);
});

test('the page imports the same table as an ES module that Node requires', async () => {
  const imported = await import('../../emulator/keys.mjs');
  assert.strictEqual(imported.KEY, KEY);
  assert.strictEqual(imported.keyCode('Esc'), 256);
});
