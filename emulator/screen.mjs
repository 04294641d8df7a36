// Screen text from pixels: the glyphs of the emulator's 9 x 16 text font
// read off a screen of all 256 characters, and a decoder that reads the
// characters and colours of every cell of a text-mode frame with them.
//
// A frame is { rgb, width, height } with 3 bytes a pixel: the emulator's
// own frames and pictures of the page's canvas alike. A font is what
// makeFont makes of the 256 glyphs (font.js learns them from a session).
//
// Pure and self-contained: an ES module, which the page imports and Node
// requires alike.

// Cell masks of the 256 characters on an 80x25 font-table frame, or null
// when the frame does not show the table (yet).
function glyphsFromFrame(frame) {
  if (frame.width !== 720 || frame.height !== 400) return null;
  const bg = colourAt(frame, 80 * 9 - 1, 20 * 16); // a blank cell far from the table
  const glyphs = [];
  for (let i = 0; i < 256; i++) {
    const x0 = (i % 80) * 9;
    const y0 = Math.floor(i / 80) * 16;
    let bits = '';
    for (let y = 0; y < 16; y++) for (let x = 0; x < 9; x++) bits += colourAt(frame, x0 + x, y0 + y) === bg ? '0' : '1';
    glyphs.push(bits);
  }
  const blank = '0'.repeat(144);
  for (let i = 1; i < 255; i++) if (i !== 32 && glyphs[i] === blank) return null;
  if (glyphs[0] !== blank || glyphs[32] !== blank || !glyphs[65].includes('1')) return null;
  return glyphs;
}

// Glyph lookup: an exact mask, then a mask without scan lines 13-15, where
// the text cursor may sit.
function makeFont(glyphs) {
  const exact = new Map();
  const partial = new Map();
  const order = [32];
  for (let i = 33; i < 127; i++) order.push(i);
  for (let i = 0; i < 256; i++) if (!order.includes(i)) order.push(i);
  for (const code of order) {
    const g = glyphs[code];
    if (!exact.has(g)) exact.set(g, code);
    const p = g.slice(0, 13 * 9);
    partial.set(p, partial.has(p) && partial.get(p) !== code ? -1 : code);
  }
  return { glyphs, exact, partial };
}

function colourAt(frame, x, y) {
  const i = (y * frame.width + x) * 3;
  return (frame.rgb[i] << 16) | (frame.rgb[i + 1] << 8) | frame.rgb[i + 2];
}

// [r, g, b] of a pixel
function pixel(frame, x, y) {
  const i = (y * frame.width + x) * 3;
  return [frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]];
}

const UNKNOWN = '\uFFFD';

// Reads the characters of a text-mode frame. Returns
//   { rows: [string], text, cells: [[{ ch, code, fg, bg }]] }
// with fg/bg as 0xRRGGBB (fg null on a blank cell). A cell that matches no
// glyph reads as U+FFFD: a frame taken while the screen was being rewritten
// can hold such cells. Options:
//   cols, rows   text geometry (default 80 x 25; a 40-column screen gives a
//                frame of the same size, with pixels doubled, so say cols: 40)
//   fg           0xRRGGBB or [r, g, b]: take only pixels of this colour as
//                ink (for backgrounds that change within a cell, such as
//                raster bars: there a blank cell at a band edge, one scan
//                line of a colour of its own, can pass for a line-drawing
//                character)
//   inkOf        [row, col], 0-based: the same, with the ink of the
//                character in that cell; a cell with no ink is an error
function decodeText(frame, font, { cols, rows = 25, fg, inkOf } = {}) {
  cols = cols || 80;
  const sx = frame.width / (cols * 9);
  const sy = frame.height / (rows * 16);
  if (!Number.isInteger(sx) || !Number.isInteger(sy) || sx < 1 || sy < 1) {
    throw new Error(`a ${frame.width}x${frame.height} frame is no ${cols}x${rows} text screen`);
  }
  if (fg !== undefined && inkOf) throw new Error('decodeText: give fg or inkOf, not both');
  const px = new Int32Array(144);
  const readCell = (r, c, ink) => {
    for (let y = 0; y < 16; y++) {
      for (let x = 0; x < 9; x++) px[y * 9 + x] = colourAt(frame, (c * 9 + x) * sx, (r * 16 + y) * sy);
    }
    return decodeCell(px, font, ink);
  };
  let ink = Array.isArray(fg) ? (fg[0] << 16) | (fg[1] << 8) | fg[2] : fg;
  if (inkOf) {
    ink = readCell(...inkOf).fg;
    if (ink === null) throw new Error(`cell ${inkOf.join(', ')} (row, column) shows no character to take the ink of`);
  }
  const cells = [];
  const lines = [];
  for (let r = 0; r < rows; r++) {
    const rowCells = [];
    let line = '';
    for (let c = 0; c < cols; c++) {
      const cell = readCell(r, c, ink);
      rowCells.push(cell);
      line += cell.ch;
    }
    cells.push(rowCells);
    lines.push(line);
  }
  return { rows: lines, text: lines.join('\n'), cells };
}

function maskOf(px, colour) {
  let bits = '';
  for (let i = 0; i < 144; i++) bits += px[i] === colour ? '1' : '0';
  return bits;
}

function lookup(font, bits) {
  let code = font.exact.get(bits);
  if (code === undefined) {
    code = font.partial.get(bits.slice(0, 13 * 9));
    if (code === -1) code = undefined;
  }
  return code;
}

function cellResult(code, fg, bg) {
  return code === undefined
    ? { ch: UNKNOWN, code: null, fg, bg }
    : { ch: String.fromCharCode(code), code, fg: code === 32 ? null : fg, bg };
}

function decodeCell(px, font, ink) {
  if (ink !== undefined) {
    const bg = px.find((p) => p !== ink);
    return cellResult(lookup(font, maskOf(px, ink)), ink, bg === undefined ? null : bg);
  }
  const colours = [...new Set(px)];
  if (colours.length === 1) return { ch: ' ', code: 32, fg: null, bg: colours[0] };
  if (colours.length === 2) {
    const [a, b] = colours; // a: the colour of the top left pixel
    const mask = maskOf(px, b);
    let code = lookup(font, mask);
    if (code !== undefined) return cellResult(code, b, a);
    // b only on the cursor's scan lines: a blank under the text cursor
    // (else its paper, read as ink, would pass for a full block)
    if (!mask.slice(0, 13 * 9).includes('1')) return { ch: ' ', code: 32, fg: null, bg: a };
    code = lookup(font, maskOf(px, a));
    return cellResult(code, a, b);
  }
  // more colours: some scan lines of the background differ; try each
  // colour as the ink
  for (const c of colours) {
    const code = lookup(font, maskOf(px, c));
    if (code !== undefined && code !== 32) return cellResult(code, c, colours.find((x) => x !== c));
  }
  // a blank cell over a background that changes from scan line to scan
  // line (raster bars): every scan line of the cell is of one colour
  if (isBandedBlank(px)) return { ch: ' ', code: 32, fg: null, bg: px[0] };
  return { ch: UNKNOWN, code: null, fg: null, bg: null };
}

function isBandedBlank(px) {
  for (let y = 0; y < 16; y++) {
    for (let x = 1; x < 9; x++) if (px[y * 9 + x] !== px[y * 9]) return false;
  }
  return true;
}

export { glyphsFromFrame, makeFont, decodeText, pixel, colourAt, UNKNOWN };
