// When a program's last screen has reached the page, after the batch file
// said the program ended: the emulator must run until then, or the page
// keeps a screen from before the end.
//
// `createEndWatch(emulator)`: `frame()` is called on each of its frames,
// `drawn()` once the end is known; it resolves once a frame has come since,
// or after END_DRAW_MS.

export const END_DRAW_MS = 1000;

export function createEndWatch(emulator, { drawMs = END_DRAW_MS } = {}) {
  let onNext = null;
  return {
    frame() {
      onNext?.();
    },
    drawn() {
      return new Promise((resolve) => {
        onNext = resolve;
        setTimeout(resolve, drawMs);
      }).finally(() => { onNext = null; });
    },
  };
}
