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

// Glyph lookup: by the whole mask, or by the scan lines known of a cell.
// `order` is the order of preference where several glyphs fit: the blank,
// the printable ASCII characters, then the rest.
function makeFont(glyphs) {
  const exact = new Map();
  const order = [32];
  for (let i = 33; i < 127; i++) order.push(i);
  for (let i = 0; i < 256; i++) if (!order.includes(i)) order.push(i);
  for (const code of order) if (!exact.has(glyphs[code])) exact.set(glyphs[code], code);
  return { glyphs, exact, order };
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
// with fg/bg as 0xRRGGBB (fg null on a blank cell). The background is
// judged scan line by scan line, so a blank over raster bars is a blank;
// the text cursor is never a character. A cell that matches no glyph reads
// as U+FFFD (code null): a frame taken while the screen was being
// rewritten can hold such cells. Options:
//   cols, rows   text geometry (default 80 x 25; a 40-column screen gives a
//                frame of the same size, with pixels doubled, so say cols: 40)
//   fg           0xRRGGBB or [r, g, b]: take only pixels of this colour as
//                ink (where a cell's own colours cannot settle which is
//                ink, say a line-drawing character over raster bars)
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
  // The colour most pixels of each scan line of the screen have: where a
  // background changes from line to line (raster bars), a line of a cell
  // in that colour is background, never a stroke.
  const major = new Int32Array(rows * 16);
  for (let y = 0; y < rows * 16; y++) {
    const counts = new Map();
    let best = 0;
    for (let x = 0; x < cols * 9; x++) {
      const colour = colourAt(frame, x * sx, y * sy);
      const n = (counts.get(colour) || 0) + 1;
      counts.set(colour, n);
      if (n > best) {
        best = n;
        major[y] = colour;
      }
    }
  }
  const readCell = (r, c, ink) => {
    for (let y = 0; y < 16; y++) {
      for (let x = 0; x < 9; x++) px[y * 9 + x] = colourAt(frame, (c * 9 + x) * sx, (r * 16 + y) * sy);
    }
    return decodeCell(px, font, ink, major.subarray(r * 16, r * 16 + 16));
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

// The scan lines where the text cursor sits (the emulators draw it on the
// bottom two or three lines of a 16-line cell).
const CURSOR_FROM = 13;

// The glyph whose bits agree with `bits` on every scan line `known`, the
// first in the font's order; undefined for none.
function lookup(font, bits, known) {
  if (known.every(Boolean)) {
    const code = font.exact.get(bits.join(''));
    if (code !== undefined) return code;
  }
  for (const code of font.order) {
    const g = font.glyphs[code];
    let fits = true;
    for (let y = 0; y < 16 && fits; y++) {
      if (!known[y]) continue;
      for (let x = 0; x < 9; x++) {
        if (g[y * 9 + x] !== bits[y * 9 + x]) {
          fits = false;
          break;
        }
      }
    }
    if (fits) return code;
  }
  return undefined;
}

// Reads the cell with `ink` as the colour of its strokes. Each scan line is
// judged by itself, its background being whatever is not ink: a line of
// two colours shows its strokes; a line all of one colour other than the
// ink is background; a line all of the ink is a stroke across the cell,
// unless that is the colour of most of its screen line, where it is
// unknown (the background there is the ink's colour). Where no glyph fits,
// the cursor's lines are left out: the cursor is never a character.
function readGlyph(px, font, ink, major) {
  const bits = new Array(144).fill('0');
  const known = new Array(16).fill(true);
  for (let y = 0; y < 16; y++) {
    const line = px.subarray(y * 9, y * 9 + 9);
    const colours = new Set(line);
    if (colours.size === 1 && line[0] === ink && ink === major[y]) known[y] = false;
    else if (colours.size > 2 || (colours.size === 2 && !colours.has(ink))) known[y] = false;
    else for (let x = 0; x < 9; x++) if (line[x] === ink) bits[y * 9 + x] = '1';
  }
  let code = lookup(font, bits, known);
  if (code === undefined) code = lookup(font, bits, known.map((k, y) => k && y < CURSOR_FROM));
  return code;
}

// The colours that may be a cell's ink, likeliest first: the one on every
// scan line of two colours (the background may change from line to line,
// the ink does not); where there is no such line, the colour of the lines
// that differ from their screen line's.
function inkCandidates(px, major) {
  const lines = [];
  for (let y = 0; y < 16; y++) lines.push(new Set(px.subarray(y * 9, y * 9 + 9)));
  const mixed = lines.filter((l) => l.size === 2);
  if (mixed.length) {
    const common = [...mixed[0]].filter((c) => mixed.every((l) => l.has(c)));
    // Two colours on every such line: the one of fewer whole lines first.
    const whole = (c) => lines.filter((l) => l.size === 1 && l.has(c)).length;
    return common.sort((a, b) => whole(a) - whole(b));
  }
  const odd = new Set();
  lines.forEach((l, y) => { if (!l.has(major[y])) odd.add([...l][0]); });
  return odd.size === 1 ? [...odd] : [];
}

// The colour of most of the cell's pixels that are not `ink`, or null.
function paperOf(px, ink) {
  const counts = new Map();
  for (const p of px) if (p !== ink) counts.set(p, (counts.get(p) || 0) + 1);
  let best = null;
  for (const [c, n] of counts) if (best === null || n > counts.get(best)) best = c;
  return best;
}

function cellResult(code, fg, bg) {
  return code === undefined
    ? { ch: UNKNOWN, code: null, fg, bg }
    : { ch: String.fromCharCode(code), code, fg: code === 32 ? null : fg, bg };
}

function decodeCell(px, font, ink, major) {
  if (ink !== undefined) return cellResult(readGlyph(px, font, ink, major), ink, paperOf(px, ink));
  const first = px[0];
  if (px.every((p) => p === first)) return { ch: ' ', code: 32, fg: null, bg: first };
  const candidates = inkCandidates(px, major);
  // No stroke anywhere: a blank over a background of lines (raster bars).
  if (!candidates.length) return { ch: ' ', code: 32, fg: null, bg: paperOf(px, null) };
  for (const c of candidates) {
    const code = readGlyph(px, font, c, major);
    if (code !== undefined) return cellResult(code, c, paperOf(px, c));
  }
  return cellResult(undefined, null, null);
}

export { glyphsFromFrame, makeFont, decodeText, pixel, colourAt, UNKNOWN };
