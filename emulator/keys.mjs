// The keys and mouse buttons of the emulator (the `emulators` package,
// js-dos): the one table of key codes, for the headless sessions under Node
// and for the page in a browser alike.
//
// The emulator numbers keys as GLFW does. The table is keyed by the names
// a browser gives the physical keys (KeyboardEvent.code), so the page looks
// an event's key up directly; the sessions take the same names
// (KEY.Escape, KEY.ControlLeft). Every key of a PC keyboard is here.
//
// Pure and self-contained: an ES module, which the page imports and Node
// requires alike.

const KEY = {
  Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
  BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
  Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
  ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265,
  PageUp: 266, PageDown: 267, Home: 268, End: 269,
  CapsLock: 280, ScrollLock: 281, NumLock: 282, PrintScreen: 283, Pause: 284,
  NumpadDecimal: 330, NumpadDivide: 331, NumpadMultiply: 332, NumpadSubtract: 333, NumpadAdd: 334,
  NumpadEnter: 335,
  ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, ShiftRight: 344, ControlRight: 345, AltRight: 346,
  // the 102nd key (left of Z on a European keyboard, scan code 56h),
  // which the emulator has under GLFW's number of the menu key
  IntlBackslash: 348,
};
for (let c = 65; c <= 90; c++) KEY[`Key${String.fromCharCode(c)}`] = c;
for (let d = 0; d <= 9; d++) {
  KEY[`Digit${d}`] = 48 + d;
  KEY[`Numpad${d}`] = 320 + d;
}
for (let f = 1; f <= 12; f++) KEY[`F${f}`] = 289 + f;
Object.freeze(KEY);

// Names as printed on a PC's keys where the browser's differ.
const CAP_NAMES = {
  Esc: 'Escape', Ctrl: 'ControlLeft', Shift: 'ShiftLeft', Alt: 'AltLeft',
  Ins: 'Insert', Del: 'Delete', PgUp: 'PageUp', PgDn: 'PageDown',
};

// The code of a key named as a person writes it: a letter, a digit or a
// blank, a name on the key ("Esc", "Ctrl", "PgUp") or a browser's name
// ("Escape", "KeyA", "F1"). Throws for any other.
function keyCode(name) {
  const text = String(name);
  let code;
  if (/^[A-Za-z]$/.test(text)) code = KEY[`Key${text.toUpperCase()}`];
  else if (/^[0-9]$/.test(text)) code = KEY[`Digit${text}`];
  else if (text === ' ') code = KEY.Space;
  else code = Object.hasOwn(CAP_NAMES, text) ? KEY[CAP_NAMES[text]] : Object.hasOwn(KEY, text) ? KEY[text] : undefined;
  if (code === undefined) throw new Error(`no key ${JSON.stringify(text)}`);
  return code;
}

// The emulator's mouse buttons; a browser numbers them 0 left, 1 middle,
// 2 right.
const MOUSE = Object.freeze({ LEFT: 0, RIGHT: 1, MIDDLE: 2 });
const BROWSER_BUTTONS = [MOUSE.LEFT, MOUSE.MIDDLE, MOUSE.RIGHT];

// The emulator's button for a browser's MouseEvent.button, or undefined.
const mouseButton = (browserButton) => BROWSER_BUTTONS[browserButton];

export { KEY, keyCode, MOUSE, mouseButton };
