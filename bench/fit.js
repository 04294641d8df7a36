'use strict';
// The bench's arithmetic, apart from the emulator: what a raster frame and
// BENCHRUN's records (bench/benchrun.asm) say in frames, DAC writes and
// passes.

const fs = require('fs');
const path = require('path');
const { core } = require('../emulator/cores');

const PIT_HZ = 1193182;
const TICK_COUNTS = 65536;             // PIT counts a BIOS tick
const FRAME_HZ = 28322000 / 900 / 449; // VGA 70.09 Hz
const LINES = 449;                     // scan lines a frame, 400 visible
const PASSES_PER_ENTRY = 5;            // raster's passes on one gradient entry
const ENTRIES = 126;                   // raster's gradient: up 1-63, down 63-1

// The ticks of BENCHRUN M's counting window, from its source.
function mouseWindowTicks(source = path.join(__dirname, 'benchrun.asm')) {
  const m = /^WINDOW\s+equ\s+(\d+)/m.exec(fs.readFileSync(source, 'latin1'));
  if (!m) throw new Error(`${source} defines no WINDOW`);
  return Number(m[1]);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

// The blue level (0-63) of colour register 0 on every scan line: the median
// over the pixels of text columns 2 to 9, blank on every row of both title
// screens (column 1 holds the text cursor on one row). `id` the core's.
function blueLines(frame, id) {
  const bits = core(id).supports.dacBits;
  const { rgb, width, height } = frame;
  const xs = [];
  for (let x = 9; x < 9 * 9; x += 3) xs.push(x);
  const out = [];
  for (let y = 0; y < height; y++) {
    const m = median(xs.map((x) => rgb[(y * width + x) * 3 + 2]));
    // A core keeping all 6 bits (DOSBox-X) shows a level v as (v << 2) |
    // (v >> 4); one keeping fewer (DOSBox: 5, RGB565) shows the top bits of
    // v in the top bits of the byte: the middle of the levels that share
    // them is the best guess there.
    const drop = 6 - bits;
    out.push(drop ? (m >> (8 - bits)) * 2 ** drop + (2 ** drop - 1) / 2 : m >> 2);
  }
  return out;
}

// Gradient entry (1-126 in each walk, counted on over walks) for every line,
// then the least-squares line through them: { entriesPerLine, rms }, or null
// for bars that do not move from line to line. Blue b shows entry b on the
// way up and entry 126 - b on the way down. The entry never goes back from
// one line to the next; of the candidates that do not, the one nearest to
// where the previous line and the rough slope point is taken. The first
// line may be on either way: of the two walks from it, the one that fits
// better.
function fitLines(blue) {
  let variation = 0;
  for (let y = 1; y < blue.length; y++) variation += Math.abs(blue[y] - blue[y - 1]);
  const rough = variation / (blue.length - 1);
  if (!(rough > 0.02)) return null;
  const [up, down] = [blue[0], ENTRIES - blue[0]].map((first) => straightLine(walk(blue, first, rough)));
  return up.rms <= down.rms ? up : down;
}

// The entries of the lines, from `first` on the first.
function walk(blue, first, rough) {
  const entries = [first];
  for (let y = 1; y < blue.length; y++) {
    const prev = entries[y - 1];
    const want = prev + rough;
    let best = null;
    const w0 = Math.floor(prev / ENTRIES) - 1;
    for (let w = w0; w <= w0 + 3; w++) {
      for (const e of [ENTRIES * w + blue[y], ENTRIES * w + ENTRIES - blue[y]]) {
        if (e < prev - 0.75) continue;
        if (best === null || Math.abs(e - want) < Math.abs(best - want)) best = e;
      }
    }
    entries.push(best);
  }
  return entries;
}

// The least-squares line through the entries: its slope and the root mean
// square of the distances from it.
function straightLine(entries) {
  const n = entries.length;
  let sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (let y = 0; y < n; y++) { sx += y; sy += entries[y]; sxx += y * y; sxy += y * entries[y]; }
  const slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const icept = (sy - slope * sx) / n;
  let ss = 0;
  for (let y = 0; y < n; y++) ss += (entries[y] - icept - slope * y) ** 2;
  return { entriesPerLine: slope, rms: Math.sqrt(ss / n) };
}

// The least-squares line through points [x, y]: { intercept, slope, rms }
// (rms the root mean square of the distances from it).
function lineFit(points) {
  const n = points.length;
  if (n < 2) throw new Error('a line needs two points at least');
  let sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const [x, y] of points) { sx += x; sy += y; sxx += x * x; sxy += x * y; }
  const slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const intercept = (sy - slope * sx) / n;
  let ss = 0;
  for (const [x, y] of points) ss += (y - intercept - slope * x) ** 2;
  return { intercept, slope, rms: Math.sqrt(ss / n) };
}

// raster's figures from the fits of consecutive frames: the mean fit's
// passes a line and DAC writes a frame, and the spread of the fits. The
// mean, not the median: where the core keeps half the blue levels (DOSBox)
// the frames' fits scatter by about a DAC write a frame either way, with
// the phase of the walk against the lines, and the mean of many evens
// that out, where the median of a few still moves by a tenth of that from
// run to run: enough to tell two loops of the same instructions apart.
function rasterFigures(fits) {
  const slopes = fits.map((f) => f.entriesPerLine);
  const mean = slopes.reduce((a, b) => a + b, 0) / slopes.length;
  const passesPerLine = mean * PASSES_PER_ENTRY;
  return {
    passesPerLine,
    dacWritesPerFrame: passesPerLine * LINES,
    spread: (Math.max(...slopes) - Math.min(...slopes)) / mean,
    frames: fits.length,
  };
}

const view = (bin) => new DataView(bin.buffer, bin.byteOffset, bin.byteLength);

// BENCHRUN F's record: the frames from the mode 13h set to the mode 03h set.
function farewellFrames(bin) {
  const v = view(bin);
  const at = (o) => {
    let ticks = v.getUint32(o, true);
    const count = v.getUint16(o + 4, true) || TICK_COUNTS;
    if ((v.getUint8(o + 6) & 1) && count > TICK_COUNTS / 2) ticks += 1; // wrapped, tick pending
    return ticks * TICK_COUNTS + (TICK_COUNTS - count);
  };
  if (v.getUint32(0, true) === 0 || v.getUint32(8, true) === 0) throw new Error('farewell: a mode set was not seen');
  return ((at(8) - at(0)) / PIT_HZ) * FRAME_HZ;
}

// BENCHRUN M's record: INT 33h function 3 calls a frame over the window.
function mousePasses(bin) {
  const v = view(bin);
  if (v.getUint8(6) !== 1) throw new Error('mousestat: the counting window did not fill');
  const frames = ((v.getUint16(4, true) * TICK_COUNTS) / PIT_HZ) * FRAME_HZ;
  return v.getUint32(0, true) / frames;
}

// Emulated instructions a frame at `cycles` (dosbox counts cycles a
// millisecond).
const cyclesPerFrame = (cycles) => (cycles * 1000) / FRAME_HZ;

module.exports = {
  PIT_HZ, TICK_COUNTS, FRAME_HZ, LINES, PASSES_PER_ENTRY, ENTRIES,
  mouseWindowTicks, median, blueLines, fitLines, lineFit, rasterFigures, farewellFrames, mousePasses, cyclesPerFrame,
};
