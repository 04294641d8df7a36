// The DOS screen in the page: the emulator's frames drawn into the canvas,
// its scaling, a screenshot, and fullscreen for the player (the screen and
// its keys), with a button of its own to leave it (Esc goes to the
// program).

import { crisp, fillImage, shotSize, areaResample } from './view.mjs';

export function createCanvas() {
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const player = $('player');
  const ctx = canvas.getContext('2d', { alpha: false });
  let image = null;
  let frame = null; // the last frame: { rgb, width, height }

  // Draws a frame of `from` (the emulator); false for one not drawn.
  function draw(from, rgb, rgba) {
    const w = from.width();
    const h = from.height();
    if (!w || !h) return false;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      fitScaling();
    }
    if (!image || image.width !== w || image.height !== h) image = ctx.createImageData(w, h);
    const shown = fillImage(image.data, { rgb, rgba, width: w, height: h });
    if (!shown) return false;
    frame = shown;
    ctx.putImageData(image, 0, 0);
    drawSmall();
    return true;
  }

  // ---- the picture smaller than its pixels: an area-averaged resample at
  // the box's device pixels, once per display frame, over the canvas

  const small = $('screen-small');
  const smallCtx = small.getContext('2d', { alpha: false });
  let smallImage = null;
  let smallPending = false;
  function drawSmall() {
    if (small.hidden || smallPending || !frame) return;
    smallPending = true;
    requestAnimationFrame(() => {
      smallPending = false;
      if (small.hidden || !frame) return;
      if (!smallImage || smallImage.width !== small.width || smallImage.height !== small.height) {
        smallImage = smallCtx.createImageData(small.width, small.height);
      }
      areaResample(frame, small.width, small.height, smallImage.data);
      smallCtx.putImageData(smallImage, 0, 0);
    });
  }

  // ---- the scaling: crisp where every pixel of the picture has device
  // pixels of its own, smooth where the box is smaller

  function fitScaling() {
    const r = canvas.getBoundingClientRect();
    if (!r.width) return;
    const sharp = crisp({
      boxWidth: r.width, boxHeight: r.height, dpr: devicePixelRatio || 1, width: canvas.width, height: canvas.height,
    });
    canvas.classList.toggle('smooth', !sharp);
    small.hidden = sharp;
    if (sharp) return;
    const dpr = devicePixelRatio || 1;
    Object.assign(small.style, {
      left: `${canvas.offsetLeft}px`, top: `${canvas.offsetTop}px`, width: `${r.width}px`, height: `${r.height}px`,
    });
    const width = Math.max(1, Math.round(r.width * dpr));
    const height = Math.max(1, Math.round(r.height * dpr));
    if (small.width !== width || small.height !== height) Object.assign(small, { width, height });
    drawSmall();
  }
  new ResizeObserver(fitScaling).observe(canvas);
  // The density changes with the browser's zoom and between displays.
  const watchDensity = () => matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
    .addEventListener('change', () => { fitScaling(); watchDensity(); }, { once: true });
  watchDensity();

  // ---- screenshot: the screen as it shows, at 4:3

  function screenshot(name) {
    const size = shotSize(canvas.width);
    const shot = document.createElement('canvas');
    Object.assign(shot, size);
    const g = shot.getContext('2d', { alpha: false });
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'high';
    g.drawImage(canvas, 0, 0, size.width, size.height);
    shot.toBlob((blob) => {
      if (!blob) return;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  }

  // ---- fullscreen

  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement;
  const leaveFullscreen = () => (document.exitFullscreen || document.webkitExitFullscreen).call(document);
  $('fullscreen').addEventListener('click', async () => {
    try {
      if (fullscreenElement()) {
        await leaveFullscreen();
      } else {
        // Esc then goes to the program; holding it leaves fullscreen. The
        // lock is asked for first, so that it holds from the first moment
        // of fullscreen.
        const locked = navigator.keyboard?.lock?.(['Escape']).catch(() => {});
        await (player.requestFullscreen || player.webkitRequestFullscreen).call(player, { navigationUI: 'hide' });
        await locked;
      }
    } catch (e) {
      console.warn('fullscreen:', e);
    }
    canvas.focus({ preventScroll: true });
  });
  $('exit-fullscreen').addEventListener('click', () => {
    if (fullscreenElement()) leaveFullscreen().catch((e) => console.warn('fullscreen:', e));
  });
  document.addEventListener('fullscreenchange', () => {
    if (!fullscreenElement()) navigator.keyboard?.unlock?.();
  });

  // A blank screen, so that no program's last screen stays under the next
  // start (or its failure).
  function clear() {
    frame = null;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    smallCtx.fillStyle = '#000';
    smallCtx.fillRect(0, 0, small.width, small.height);
  }

  return {
    element: canvas,
    draw,
    clear,
    screenshot,
    get frame() { return frame; },
  };
}
