// The program's input from the page: the keyboard while the canvas has
// focus, the mouse over it, a finger as the mouse (touch.mjs), and the keys
// on screen, shown at once on touch and narrow screens. Everything goes
// through the player, which passes it on only while the program runs.

import { MOUSE, mouseButton } from '../emulator/keys.mjs';
import { keyFor, PAUSE, CTRL } from './keymap.mjs';
import { createGestures } from './touch.mjs';

// A program that polls the keyboard port can miss a shorter press.
const MIN_HOLD_MS = 150;

export function createInput({ player, canvas, touchScreen, statusLine, runningText, ctrlBreak }) {
  const $ = (id) => document.getElementById(id);
  const keysBar = $('keys');
  const keysToggle = $('keys-toggle');

  // ---- keys on screen

  const narrow = matchMedia('(max-width: 700px)');
  let keysChosen = false;
  function showKeys(shown) {
    keysBar.hidden = !shown;
    keysToggle.setAttribute('aria-pressed', String(shown));
  }

  // Each button holds its keys in order from the press and lets go of them
  // in reverse, at least MIN_HOLD_MS later: Ctrl-Break is Ctrl held with
  // Pause, as on the keyboard.
  function keyButton(button) {
    const codes = button.dataset.keys.split(' ').map(Number);
    let downAt = null;
    const press = () => {
      if (downAt !== null) return;
      const run = player.run;
      if (codes.includes(PAUSE) && run && !ctrlBreak(run.core) && player.usable()) {
        statusLine.textContent = `${runningText()} The ${run.coreName} core has no Ctrl-Break: DOSBox-X has (the link without core=${run.core}).`;
      }
      downAt = performance.now();
      button.classList.add('down');
      for (const c of codes) player.key(c, true);
    };
    const release = () => {
      if (downAt === null) return;
      const wait = Math.max(0, MIN_HOLD_MS - (performance.now() - downAt));
      downAt = null;
      setTimeout(() => {
        button.classList.remove('down');
        for (const c of [...codes].reverse()) player.key(c, false);
      }, wait);
    };
    button.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault(); // the canvas keeps the focus
      button.setPointerCapture(e.pointerId);
      press();
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    // From the keyboard (Enter or Space on the focused button): one press.
    button.addEventListener('click', (e) => {
      if (e.detail !== 0) return;
      press();
      release();
    });
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // ---- the keyboard: only while the canvas has focus

  function keyboard() {
    canvas.addEventListener('keydown', (e) => {
      const code = keyFor(e, CTRL.some((k) => player.holdsKey(k)));
      if (code === undefined) return;
      e.preventDefault();
      if (e.repeat || player.holdsKey(code)) return;
      player.key(code, true);
    });
    canvas.addEventListener('keyup', (e) => {
      // a Pause let go after its Ctrl still goes up
      const code = keyFor(e, true);
      if (code === undefined || !player.holdsKey(code)) return;
      e.preventDefault();
      player.key(code, false);
    });
  }

  // ---- the mouse, and a finger as the mouse

  // The fraction of the picture under a point: the canvas box is the
  // picture (4:3, see style.css).
  function sendMotion(x, y) {
    const r = canvas.getBoundingClientRect();
    player.motion((x - r.left) / r.width, (y - r.top) / r.height);
  }
  const fromTouch = (e) => e.sourceCapabilities && e.sourceCapabilities.firesTouchEvents;
  const focused = () => document.activeElement === canvas;

  function mouse() {
    canvas.addEventListener('mousemove', (e) => {
      if (focused() && !fromTouch(e)) sendMotion(e.clientX, e.clientY);
    });
    canvas.addEventListener('mousedown', (e) => {
      if (fromTouch(e)) return;
      e.preventDefault(); // no text selection; focus is taken here instead
      canvas.focus();
      const button = mouseButton(e.button);
      if (!player.usable() || button === undefined) return;
      sendMotion(e.clientX, e.clientY);
      player.button(button, true);
    });
    // Released anywhere: the program must not see a button stuck down.
    window.addEventListener('mouseup', (e) => {
      const button = mouseButton(e.button);
      if (button !== undefined) player.button(button, false);
    });
  }

  // A finger (or pen): the gestures of touch.mjs.
  const TOUCH_BUTTONS = { left: MOUSE.LEFT, right: MOUSE.RIGHT };
  function fingers() {
    const gestures = createGestures();
    const act = (actions) => {
      for (const a of actions) {
        const b = TOUCH_BUTTONS[a.click || a.press || a.release];
        // a release lets go whatever the state, as a mouse button is
        if (a.release) player.button(b, false);
        else if (a.move) sendMotion(...a.move);
        else if (a.click) player.click(b);
        else if (a.press) player.button(b, true);
      }
    };
    canvas.addEventListener('pointerdown', (e) => {
      if (e.pointerType === 'mouse') return;
      e.preventDefault();
      canvas.focus({ preventScroll: true });
      canvas.setPointerCapture(e.pointerId);
      act(gestures.down(e.pointerId, e.clientX, e.clientY, performance.now()));
      setTimeout(() => act(gestures.timer(performance.now())), gestures.longMs);
    });
    canvas.addEventListener('pointermove', (e) => {
      if (e.pointerType !== 'mouse') act(gestures.move(e.pointerId, e.clientX, e.clientY));
    });
    canvas.addEventListener('pointerup', (e) => act(gestures.up(e.pointerId, performance.now())));
    canvas.addEventListener('pointercancel', (e) => act(gestures.up(e.pointerId, performance.now(), true)));
    // No scrolling, zooming or emulated mouse from a touch on the screen.
    canvas.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
  }

  function start() {
    showKeys(touchScreen() || narrow.matches);
    narrow.addEventListener('change', () => {
      if (!keysChosen) showKeys(touchScreen() || narrow.matches);
    });
    keysToggle.addEventListener('click', () => {
      keysChosen = true;
      showKeys(keysBar.hidden);
    });
    for (const button of keysBar.querySelectorAll('button[data-keys]')) keyButton(button);
    keyboard();
    mouse();
    fingers();
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    canvas.addEventListener('blur', () => player.releaseHeld());
  }

  return { start };
}
