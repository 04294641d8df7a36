// The PC keyboard in the page: which key events go to the program, by the
// emulator layer's one table of key codes (emulator/keys.mjs, keyed by the
// browser's names of the physical keys).

import { KEY } from '../emulator/keys.mjs';

// Reload, full screen, developer tools and zoom stay the browser's, also
// while the screen has the keyboard.
const ZOOM = ['KeyR', 'Minus', 'Equal', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0'];
function browserKeeps({ code, ctrlKey, metaKey }) {
  return ['F5', 'F11', 'F12'].includes(code) || ((ctrlKey || metaKey) && ZOOM.includes(code));
}

// The emulator's code for a DOM key event, or undefined for a key that
// does not go to the program. Pause alone halts a PC until the next key
// and can stop the emulator altogether: it goes only with Ctrl held, as
// Ctrl-Break. Tab stays the browser's, so the page can be left from the
// keyboard.
function keyFor(e, ctrlHeld) {
  if (browserKeeps(e) || e.code === 'Tab') return undefined;
  if (e.code === 'Pause') return ctrlHeld ? KEY.Pause : undefined;
  return Object.hasOwn(KEY, e.code) ? KEY[e.code] : undefined;
}

const PAUSE = KEY.Pause;
const CTRL = [KEY.ControlLeft, KEY.ControlRight];

export { keyFor, browserKeeps, PAUSE, CTRL };
