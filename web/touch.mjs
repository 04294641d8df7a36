// A finger on the screen as the DOS mouse. The first finger down moves the
// mouse to the point under it while it drags; gestures press the buttons:
//   tap                         left click
//   long press (held in place)  the right button, held until the finger lifts
//   two-finger tap              right click
//   tap while a long press holds the right button: left click, so both are
//   down together
// A finger that travels more than `tapPx` from where it came down taps and
// presses nothing. Pure: each call takes the pointer's id, position and time
// (ms) and returns what to do, a list of
//   { move: [x, y] }                  the mouse to that point
//   { click: 'left' | 'right' }       press and release (the caller holds it)
//   { press: 'right' } / { release: 'right' }
// The caller calls `timer(t)` `longMs` after each down.
function createGestures({ tapMs = 350, tapPx = 12, longMs = 500 } = {}) {
  const fingers = new Map(); // id -> { x0, y0, at, moved }
  let primary = null;
  let rightHeld = false;
  let pair = false;  // a second finger came down soon enough for a two-finger tap
  let spent = false; // a two-finger tap or a cancel: nothing more until all lift

  const still = (f, t) => !f.moved && t - f.at <= tapMs;

  return {
    longMs,
    down(id, x, y, t) {
      if (fingers.size >= 2) return [];
      fingers.set(id, { x0: x, y0: y, at: t, moved: false });
      if (primary === null) {
        primary = id;
        return [{ move: [x, y] }];
      }
      // A second finger: a two-finger tap if the first is still a tap,
      // else no gesture at all (but a tap beside a held right button).
      if (!rightHeld) {
        if (still(fingers.get(primary), t)) pair = true;
        else spent = true;
      }
      return [];
    },
    move(id, x, y) {
      const f = fingers.get(id);
      if (!f) return [];
      if (Math.hypot(x - f.x0, y - f.y0) > tapPx) {
        f.moved = true;
        if (pair) spent = true;
        pair = false;
      }
      return id === primary ? [{ move: [x, y] }] : [];
    },
    timer(t) {
      const f = fingers.get(primary);
      if (!f || rightHeld || pair || spent || fingers.size !== 1 || f.moved || t - f.at < longMs) return [];
      rightHeld = true;
      return [{ press: 'right' }];
    },
    // `cancelled`: the browser took the pointer (a scroll, a system
    // gesture): what is held is let go, nothing is clicked.
    up(id, t, cancelled = false) {
      const f = fingers.get(id);
      if (!f) return [];
      const first = fingers.get(primary);
      fingers.delete(id);
      const out = [];
      if (rightHeld && id === primary) {
        out.push({ release: 'right' });
        rightHeld = false;
        spent = true;
      } else if (cancelled) {
        spent = true;
      } else if (spent) {
        // nothing
      } else if (rightHeld) {
        if (still(f, t)) out.push({ click: 'left' });
      } else if (pair) {
        if (t - first.at <= tapMs) out.push({ click: 'right' });
        spent = true;
      } else if (still(f, t)) {
        out.push({ click: 'left' });
      }
      if (fingers.size === 0) {
        primary = null;
        rightHeld = false;
        pair = false;
        spent = false;
      }
      return out;
    },
  };
}

export { createGestures };
