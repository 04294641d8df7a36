// How the screen is shown: its scaling, its pixels, the size of a
// screenshot, and the text view's characters and what it says of a change.
// Crisp (each emulator pixel a block of device pixels) only where the box
// has at least as many device pixels as the picture in both directions;
// smaller, a crisp scaling drops whole pixel rows and columns, and with
// them strokes of characters, where a smooth one blurs them.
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

export { crisp, shotSize, fillImage, changedRows, CP437, screenRows, packGlyphs, unpackGlyphs };
