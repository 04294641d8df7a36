// How the screen is shown: its scaling, its pixels, the size of a
// screenshot, and the text view's characters and what it says of a change.
// Crisp (each emulator pixel a block of device pixels) only where the box
// has at least as many device pixels as the picture in both directions;
// smaller, a crisp scaling drops whole pixel rows and columns, and with
// them strokes of characters: there the page draws an area-averaged
// resample (areaResample) instead.
function crisp({ boxWidth, boxHeight, dpr, width, height }) {
  return boxWidth * dpr >= width - 0.5 && boxHeight * dpr >= height - 0.5;
}

// A VGA monitor shows 720 x 400 text and 640 x 400 graphics alike at 4:3:
// a screenshot keeps the picture's width and takes the height of 4:3.
function shotSize(width) {
  return { width, height: Math.round((width * 3) / 4) };
}

// The rows of `rows` that differ from `before` (same length, or none), in
// order, blank ones left out: what a screen reader is told of a change.
function changedRows(before, rows) {
  return rows.filter((r, i) => (!before || r !== before[i]) && r.trim() !== '').map((r) => r.trimEnd());
}

// A frame of the emulator ({ rgb, rgba, width, height }: 3 or 4 bytes a
// pixel, whichever it gave) into `out`, the RGBA bytes of an image of its
// size, opaque. Returns the frame with 3 bytes a pixel, as the screen-text
// decoder reads it, or null for a frame too short for its size.
function fillImage(out, { rgb, rgba, width, height }) {
  const n = width * height;
  if (rgb && rgb.length >= n * 3) {
    for (let i = 0, j = 0; j < n * 4; i += 3, j += 4) {
      out[j] = rgb[i];
      out[j + 1] = rgb[i + 1];
      out[j + 2] = rgb[i + 2];
      out[j + 3] = 255;
    }
    return { rgb: rgb.subarray(0, n * 3), width, height };
  }
  if (rgba && rgba.length >= n * 4) {
    const packed = new Uint8Array(n * 3);
    for (let i = 0, j = 0; j < n * 4; i += 3, j += 4) {
      out[j] = packed[i] = rgba[j];
      out[j + 1] = packed[i + 1] = rgba[j + 1];
      out[j + 2] = packed[i + 2] = rgba[j + 2];
      out[j + 3] = 255;
    }
    return { rgb: packed, width, height };
  }
  return null;
}

// For each pixel of a line of `to` pixels made from `from`, the pixels of
// `from` it covers and how much of each: [[index, weight], ...], weights
// summing to 1.
function coverage(from, to) {
  const scale = from / to;
  const out = [];
  for (let i = 0; i < to; i++) {
    const start = i * scale;
    const end = start + scale;
    const parts = [];
    for (let j = Math.floor(start); j < Math.min(from, Math.ceil(end)); j++) {
      const w = Math.min(end, j + 1) - Math.max(start, j);
      if (w > 1e-9) parts.push([j, w / scale]);
    }
    out.push(parts);
  }
  return out;
}

// An area-averaged resample of `frame` ({ rgb, width, height }, 3 bytes a
// pixel) to `width` x `height` into `out` (RGBA, a Uint8ClampedArray,
// which rounds): each pixel is the
// mean of the part of the picture it covers, so no line of the picture is
// lost however small (where a bilinear filter below half size skips
// lines). Weights are kept per size pair.
const coverages = new Map();
function areaResample(frame, width, height, out) {
  const key = `${frame.width}x${frame.height}>${width}x${height}`;
  if (!coverages.has(key)) {
    if (coverages.size > 8) coverages.clear();
    coverages.set(key, [coverage(frame.width, width), coverage(frame.height, height)]);
  }
  const [cols, rows] = coverages.get(key);
  const { rgb } = frame;
  // Across first, into a picture of the new width and the old height.
  const across = new Float32Array(width * frame.height * 3);
  for (let y = 0; y < frame.height; y++) {
    const src = y * frame.width * 3;
    const dst = y * width * 3;
    for (let x = 0; x < width; x++) {
      let r = 0;
      let g = 0;
      let b = 0;
      for (const [j, w] of cols[x]) {
        const i = src + j * 3;
        r += rgb[i] * w;
        g += rgb[i + 1] * w;
        b += rgb[i + 2] * w;
      }
      across[dst + x * 3] = r;
      across[dst + x * 3 + 1] = g;
      across[dst + x * 3 + 2] = b;
    }
  }
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let r = 0;
      let g = 0;
      let b = 0;
      for (const [j, w] of rows[y]) {
        const i = (j * width + x) * 3;
        r += across[i] * w;
        g += across[i + 1] * w;
        b += across[i + 2] * w;
      }
      const o = (y * width + x) * 4;
      out[o] = r;
      out[o + 1] = g;
      out[o + 2] = b;
      out[o + 3] = 255;
    }
  }
  return out;
}

// The PC's characters (code page 437) as Unicode, by code: a text view
// shows and copies box lines and blocks as such. Code 0 shows as a blank,
// as on the screen.
const CP437 = ` ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼${
  Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).join('')
}⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0`;

// The rows of a decoded screen ({ cells: [[{ code }]] }, code null where
// no glyph matched) as text, trailing blanks cut. A cell that matched no
// glyph (caught while the program rewrote it) shows as a blank: the view
// and a screen reader get no replacement character.
const screenRows = (screen) => screen.cells.map((row) => row.map((c) => (c.code === null ? ' ' : CP437[c.code])).join('').trimEnd());

// The font's 256 glyphs (strings of 144 '0' and '1', 16 scan lines of 9
// pixels) as 36 hex digits each, for the page, and back.
const packGlyphs = (glyphs) => glyphs.map((bits) => bits.match(/.{4}/g).map((b) => parseInt(b, 2).toString(16)).join(''));
const unpackGlyphs = (packed) => packed.map((hex) => [...hex].map((h) => parseInt(h, 16).toString(2).padStart(4, '0')).join(''));

export { crisp, shotSize, fillImage, areaResample, changedRows, CP437, screenRows, packGlyphs, unpackGlyphs };
