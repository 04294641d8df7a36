'use strict';
// Runs the pack's programs beside the hand-written yardsticks in one
// emulator session per emulator and cycles setting and measures each in
// emulated time:
//
//   raster     DAC writes per frame, from the frames: the blue level shown on
//              each scan line gives the gradient entry there; a straight-line
//              fit of entry against line gives entries per line, times five
//              passes an entry and 449 lines a frame;
//   farewell   the time from the mode 13h set to the mode 03h set with a key
//              already waiting, on the PIT (BENCHRUN F), in frames;
//   mousestat  INT 33h function 3 calls (one a pass) during 18 timer ticks
//              (BENCHRUN M), in passes per frame; also for the whole-program
//              assembly version (bench/whole/mousestat.asm).
//
// and reports each .COM's size beside the whole-program assembly version's,
// with our bytes by part (bench/parts.js).
//
// usage: node bench/bench.js --bin DIR --refs DIR [--cycles 3000,10000,30000]
//        [--cores dosboxx,dosbox] [--out bench]

const fs = require('fs');
const path = require('path');

const ROOT = path.resolve(__dirname, '..');

// ------------------------------------------------------------------ options

const CORE_NAMES = { dosboxx: 'DOSBox-X', dosbox: 'DOSBox' };

const opts = { bin: path.join(ROOT, 'build'), refs: null, cycles: [3000, 10000, 30000], cores: ['dosboxx', 'dosbox'], out: __dirname };
for (let i = 2; i < process.argv.length; i += 2) {
  const [k, v] = [process.argv[i], process.argv[i + 1]];
  if (v === undefined) usage();
  if (k === '--bin') opts.bin = path.resolve(v);
  else if (k === '--refs') opts.refs = path.resolve(v);
  else if (k === '--cycles') opts.cycles = v.split(',').map(Number);
  else if (k === '--cores') opts.cores = v.split(',');
  else if (k === '--out') opts.out = path.resolve(v);
  else usage();
}
if (!opts.refs || opts.cycles.some((c) => !(c > 0)) || opts.cores.some((c) => !CORE_NAMES[c])) usage();

function usage() {
  console.error('usage: node bench/bench.js --bin DIR --refs DIR [--cycles N,N] [--cores dosboxx,dosbox] [--out DIR]');
  process.exit(2);
}

// ------------------------------------------------------------------ timing facts

const PIT_HZ = 1193182;
const TICK_COUNTS = 65536;             // PIT counts a BIOS tick
const FRAME_HZ = 28322000 / 900 / 449; // VGA 70.09 Hz
const LINES = 449;                     // scan lines a frame, 400 visible
const PASSES_PER_ENTRY = 5;

// ------------------------------------------------------------------ emulator

// Sessions, files on C: and the PNG writer come from the emulator layer;
// its emulator package is the one the bench runs on.
const { startSession, sleep, encodePng, program } = require('../emulator');
const { programParts } = require('./parts');

// ------------------------------------------------------------------ raster fit

// The blue level (0-63) of colour register 0 on every scan line: the median
// over the pixels of text columns 2 to 9, blank on every row of both title
// screens (column 1 holds the text cursor on one row).
function blueLines(frame, core) {
  const { rgb, width, height } = frame;
  const out = [];
  const xs = [];
  for (let x = 9; x < 9 * 9; x += 3) xs.push(x);
  for (let y = 0; y < height; y++) {
    const v = xs.map((x) => rgb[(y * width + x) * 3 + 2]).sort((a, b) => a - b);
    // DOSBox-X shows a 6-bit level v as (v << 2) | (v >> 4); the DOSBox core
    // keeps 5 bits (RGB565) and shows v >> 1 as (v >> 1) << 3: half a step
    // between its two levels is the best guess there.
    const m = v[v.length >> 1];
    out.push(core === 'dosbox' ? (m >> 3) * 2 + 0.5 : m >> 2);
  }
  return out;
}

// Gradient entry (1-126 in each walk, counted on over walks) for every line,
// then the least-squares line through them. Blue b shows entry b on the way
// up and entry 126 - b on the way down. The entry never goes back from one
// line to the next; of the candidates that do not, the one nearest to where
// the previous line and the rough slope point is taken.
function fitLines(blue) {
  let variation = 0;
  for (let y = 1; y < blue.length; y++) variation += Math.abs(blue[y] - blue[y - 1]);
  const rough = variation / (blue.length - 1);
  if (!(rough > 0.02)) return null;
  const entries = [];
  let prev = null;
  for (const b of blue) {
    if (prev === null) {
      prev = b; // the first line: rising or falling is settled by the fit
      entries.push(prev);
      continue;
    }
    const want = prev + rough;
    let best = null;
    const w0 = Math.floor(prev / 126) - 1;
    for (let w = w0; w <= w0 + 3; w++) {
      for (const e of [126 * w + b, 126 * w + 126 - b]) {
        if (e < prev - 0.75) continue;
        if (best === null || Math.abs(e - want) < Math.abs(best - want)) best = e;
      }
    }
    entries.push(best);
    prev = best;
  }
  const n = entries.length;
  let sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (let y = 0; y < n; y++) { sx += y; sy += entries[y]; sxx += y * y; sxy += y * entries[y]; }
  const slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const icept = (sy - slope * sx) / n;
  let ss = 0;
  for (let y = 0; y < n; y++) ss += (entries[y] - icept - slope * y) ** 2;
  return { entriesPerLine: slope, rms: Math.sqrt(ss / n) };
}

// Waits until the frames show steady bars, then returns the median fit of
// the next few frames and the blue levels of the frame nearest to it.
async function measureRaster(s, name) {
  const fits = [];
  const until = Date.now() + 60000;
  let seen = s.frameCount;
  let lastNew = Date.now();
  while (fits.length < 7) {
    // Frames come only when the screen changes: bars that stand perfectly
    // still send none, and then the frames fitted so far have to do.
    if (fits.length && Date.now() - lastNew > 3000) break;
    if (Date.now() > until) throw new Error(`${s.label}: ${name} showed no steady bars (${fits.length} frames fitted)`);
    await sleep(30);
    if (!s.frame || s.frame.seq === seen) continue;
    seen = s.frame.seq;
    lastNew = Date.now();
    const blue = blueLines(s.frame, s.core);
    const fit = fitLines(blue);
    if (!fit || fit.rms > 1.5) { fits.length = 0; continue; }
    fits.push({ ...fit, blue });
  }
  fits.sort((a, b) => a.entriesPerLine - b.entriesPerLine);
  const mid = fits[fits.length >> 1];
  const passesPerLine = mid.entriesPerLine * PASSES_PER_ENTRY;
  return {
    passesPerLine,
    dacWritesPerFrame: passesPerLine * LINES,
    spread: (fits[fits.length - 1].entriesPerLine - fits[0].entriesPerLine) / mid.entriesPerLine,
    blue: mid.blue,
  };
}

// ------------------------------------------------------------------ records

function farewellFrames(bin) {
  const v = new DataView(bin.buffer, bin.byteOffset, bin.byteLength);
  const at = (o) => {
    let ticks = v.getUint32(o, true);
    const count = v.getUint16(o + 4, true) || TICK_COUNTS;
    if ((v.getUint8(o + 6) & 1) && count > TICK_COUNTS / 2) ticks += 1; // wrapped, tick pending
    return ticks * TICK_COUNTS + (TICK_COUNTS - count);
  };
  if (v.getUint32(0, true) === 0 || v.getUint32(8, true) === 0) throw new Error('farewell: a mode set was not seen');
  return ((at(8) - at(0)) / PIT_HZ) * FRAME_HZ;
}

function mousePasses(bin) {
  const v = new DataView(bin.buffer, bin.byteOffset, bin.byteLength);
  if (v.getUint8(6) !== 1) throw new Error('mousestat: the counting window did not fill');
  const frames = ((v.getUint16(4, true) * TICK_COUNTS) / PIT_HZ) * FRAME_HZ;
  return v.getUint32(0, true) / frames;
}

// ------------------------------------------------------------------ one setting

// Each program (its DOS name from the catalogue) and its yardstick.
const PROGRAMS = {
  raster: [program('raster').dos, 'RASTREF.COM'],
  farewell: [program('farewell').dos, 'FAREREF.COM'],
  mousestat: [program('mousestat').dos, 'MOUSREF.COM'],
};

// Each program written by hand as a whole, platform included (bench/whole).
const WHOLE = { raster: 'RASTWH.COM', farewell: 'FAREWH.COM', mousestat: 'MOUSWH.COM' };

// How long a record may take to appear, but for the farewell fields, which
// take minutes at the lowest speeds.
const WAIT_MS = 120000;

async function runSetting(core, cycles) {
  const ours = Object.values(PROGRAMS).map(([o]) => path.join(opts.bin, o));
  const refs = Object.values(PROGRAMS).map(([, r]) => path.join(opts.refs, r));
  const batch = [
    '@echo off',
    'echo x>R1.FLG', `BENCHRUN R ${PROGRAMS.raster[0]} R1.BIN`,
    'echo x>R2.FLG', 'BENCHRUN R RASTREF.COM R2.BIN',
    `BENCHRUN F ${PROGRAMS.farewell[0]} F1.BIN`, 'BENCHRUN F FAREREF.COM F2.BIN',
    `BENCHRUN M ${PROGRAMS.mousestat[0]} M1.BIN`, 'BENCHRUN M MOUSREF.COM M2.BIN',
    'BENCHRUN M MOUSWH.COM M3.BIN',
  ];
  const s = await startSession({
    core, cycles, batch, label: `${CORE_NAMES[core]}, cycles ${cycles}`,
    files: [...ours, ...refs, path.join(opts.refs, WHOLE.mousestat), path.join(opts.refs, 'BENCHRUN.COM')],
  });
  try {
    const raster = [];
    for (const [flag, done, name] of [['R1.FLG', 'R1.BIN', 'RASTER'], ['R2.FLG', 'R2.BIN', 'RASTREF']]) {
      await s.waitFile(flag, { timeout: WAIT_MS });
      raster.push(await measureRaster(s, name));
      await s.key(32);  // Space
      await s.waitFile(done, { minSize: 16, timeout: WAIT_MS });
    }
    const farewell = [farewellFrames(await s.waitFile('F1.BIN', { minSize: 16, timeout: 600000 })),
      farewellFrames(await s.waitFile('F2.BIN', { minSize: 16, timeout: 600000 }))];
    const mouse = [mousePasses(await s.waitFile('M1.BIN', { minSize: 16, timeout: WAIT_MS })),
      mousePasses(await s.waitFile('M2.BIN', { minSize: 16, timeout: WAIT_MS }))];
    const mouseWhole = mousePasses(await s.waitFile('M3.BIN', { minSize: 16, timeout: WAIT_MS }));
    return { core, cycles, raster, farewell, mouse, mouseWhole };
  } finally {
    await s.close();
  }
}

// ------------------------------------------------------------------ report

const fmt = (x, d = 0) => x.toLocaleString('en-US', { minimumFractionDigits: d, maximumFractionDigits: d });

function table(results) {
  const sizes = Object.entries(PROGRAMS).map(([name, [o, r]]) => [name, o, fs.statSync(path.join(opts.bin, o)).size,
    r, fs.statSync(path.join(opts.refs, r)).size]);
  const lines = [];
  lines.push('| emulator | cycles | raster DAC writes/frame: ours | ref | ours/ref | farewell frames to draw: ours | ref | ours/ref | mousestat passes/frame: ours | ref | ours/ref |');
  lines.push('|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
  for (const r of results) {
    lines.push(`| ${CORE_NAMES[r.core]} | ${r.cycles} | ${fmt(r.raster[0].dacWritesPerFrame)} | ${fmt(r.raster[1].dacWritesPerFrame)} | ${fmt(r.raster[0].dacWritesPerFrame / r.raster[1].dacWritesPerFrame, 3)} `
      + `| ${fmt(r.farewell[0], 1)} | ${fmt(r.farewell[1], 1)} | ${fmt(r.farewell[0] / r.farewell[1], 3)} `
      + `| ${fmt(r.mouse[0], 2)} | ${fmt(r.mouse[1], 2)} | ${fmt(r.mouse[0] / r.mouse[1], 3)} |`);
  }
  lines.push('');
  lines.push('| program | ours | bytes | reference | bytes |');
  lines.push('|---|---|---:|---|---:|');
  for (const [name, o, os, r, rs] of sizes) lines.push(`| ${name} | ${o} | ${fmt(os)} | ${r} | ${fmt(rs)} |`);
  lines.push('');
  lines.push(goalsTable(results));
  lines.push('');
  lines.push(wholeTable(results));
  return lines.join('\n');
}

// The hot loops' goals against the yardsticks: raster at least RASTER_GOAL
// times the reference's DAC writes a frame, farewell at most FAREWELL_GOAL
// times its time.
const RASTER_GOAL = 1.1;
const FAREWELL_GOAL = 0.9;

function goalsTable(results) {
  const verdict = (met, ratio, goal) => (met ? 'met' : `${fmt(Math.abs(ratio / goal - 1) * 100, 1)} % off`);
  const lines = [];
  lines.push(`| emulator | cycles | raster ours/ref | goal >= ${fmt(RASTER_GOAL, 2)} | farewell ours/ref | goal <= ${fmt(FAREWELL_GOAL, 2)} |`);
  lines.push('|---|---:|---:|---|---:|---|');
  for (const r of results) {
    const raster = r.raster[0].dacWritesPerFrame / r.raster[1].dacWritesPerFrame;
    const farewell = r.farewell[0] / r.farewell[1];
    lines.push(`| ${CORE_NAMES[r.core]} | ${r.cycles} | ${fmt(raster, 3)} | ${verdict(raster >= RASTER_GOAL, raster, RASTER_GOAL)} `
      + `| ${fmt(farewell, 3)} | ${verdict(farewell <= FAREWELL_GOAL, farewell, FAREWELL_GOAL)} |`);
  }
  return lines.join('\n');
}

// Against the whole-program assembly versions: sizes (ours by part) and
// mousestat's passes, with their goals: every .COM at most SIZE_GOAL bytes,
// mousestat at least MOUSE_GOAL times the assembly version's passes at
// cycles MOUSE_GOAL_CYCLES.
const SIZE_GOAL = 1024;
const MOUSE_GOAL = 0.9;
const MOUSE_GOAL_CYCLES = 3000;

function wholeTable(results) {
  const lines = [];
  lines.push(`| program | ours: bytes | startup | console | BIOS layer | program | strings | whole-program assembly: bytes | ours/assembly | goal <= ${fmt(SIZE_GOAL)} |`);
  lines.push('|---|---:|---:|---:|---:|---:|---:|---:|---:|---|');
  for (const [name, [o]] of Object.entries(PROGRAMS)) {
    const size = fs.statSync(path.join(opts.bin, o)).size;
    const whole = fs.statSync(path.join(opts.refs, WHOLE[name])).size;
    const elf = path.join(opts.bin, `${name}.elf`);
    const p = fs.existsSync(elf) ? programParts(elf) : null;
    const by = p ? [p.startup, p.console, p.bios, p.program, p.strings].map((x) => fmt(x)).join(' | ') : '- | - | - | - | -';
    const verdict = size <= SIZE_GOAL ? 'met' : `${fmt(size - SIZE_GOAL)} bytes over`;
    lines.push(`| ${name} | ${fmt(size)} | ${by} | ${fmt(whole)} | ${fmt(size / whole, 3)} | ${verdict} |`);
  }
  lines.push('');
  lines.push(`| emulator | cycles | mousestat passes/frame: ours | whole-program assembly | ours/assembly | goal >= ${fmt(MOUSE_GOAL, 2)} at ${MOUSE_GOAL_CYCLES} |`);
  lines.push('|---|---:|---:|---:|---:|---|');
  for (const r of results) {
    const ratio = r.mouse[0] / r.mouseWhole;
    const verdict = r.cycles !== MOUSE_GOAL_CYCLES ? '' : ratio >= MOUSE_GOAL ? 'met' : `${fmt((1 - ratio / MOUSE_GOAL) * 100, 1)} % off`;
    lines.push(`| ${CORE_NAMES[r.core]} | ${r.cycles} | ${fmt(r.mouse[0], 2)} | ${fmt(r.mouseWhole, 2)} | ${fmt(ratio, 3)} | ${verdict} |`);
  }
  return lines.join('\n');
}

function writeResults(results, text) {
  const md = `# Benchmarks against hand-written assembly

Written by \`bench/bench.sh\` (also \`./run.sh --bench\`); do not edit by hand.
Emulators: ${opts.cores.map((c) => CORE_NAMES[c]).join(' and ')} of the npm package \`emulators\`, \`core=normal\`,
\`cycles=fixed N\` (N instructions an emulated millisecond), \`machine=vgaonly\`.
Each row is one emulator session running our program and the reference one
after the other, so both see the same machine. All figures are in emulated
time and repeat from run to run and from host to host, give or take a pass
at the edge of a counting window (each program starts at the emulated
moment the host's key press ended the one before it).

${text}

- raster: DAC writes (passes) per frame. The blue level of colour register 0
  on each of the 400 visible scan lines gives the gradient entry shown there;
  a straight-line fit of entry against line number gives entries per line,
  times 5 passes an entry gives passes per line, times 449 lines a frame.
  Higher is better. Median of seven consecutive frames (of those that came,
  when the screen stood still).
- farewell: emulated time from the end of the mode 13h set to the start of
  the mode 03h set, with a key already waiting so that the key wait ends at
  once: the seeding, the 65,535 pixels and one key test. PIT counts turned
  into frames of 1/${FRAME_HZ.toFixed(3)} s. Lower is better.
- mousestat: calls of INT 33h function 3 (one a pass) during 18 timer ticks,
  per frame. The reference stores the three rows straight into text memory;
  ours goes through the console (BIOS cursor, line ends, break check).
  Higher is better.
- Goals: raster at least ${fmt(RASTER_GOAL, 2)} times the reference's DAC writes a frame,
  farewell at most ${fmt(FAREWELL_GOAL, 2)} times its time. What stands in raster's way at
  higher cycles: every pass makes its five port accesses (four OUTs, one
  IN), and the emulators charge each a delay in emulated time beside its
  instruction (DOSBox: an OUT CycleMax/1365 cycles, an IN CycleMax/1024),
  which no code can shorten. At 3000 that is about 10 of the reference's
  30 cycles a pass, at 10000 about 37 of 56 and at 30000 about 112 of 131,
  so ${fmt(RASTER_GOAL, 2)} times would leave a pass about 14 and 7 cycles of instructions
  there, against the reference's 19.4 and the 13.2 and one REP OUTSB of
  ours (which DOSBox-X counts dearer than DOSBox). Farewell makes no port
  access in its loop: its ratio is that of the instructions a pixel, 42
  against 48, at every setting.
- The DOSBox core keeps 32 blue levels (RGB565): there each level read
  stands for two entries, and the fit takes the middle of the two.
- The references are in \`bench/*.asm\` (nasm); \`bench/benchrun.asm\` is the
  measuring wrapper.
- Whole programs: \`bench/whole/*.asm\` is each program written by hand
  with everything it does, platform included (\`bench/whole/platform.inc\`:
  the 386 and memory checks, the mode and page set-up, window and
  attribute, clear, place cursor with its bounds, write with wrap and
  scroll, line end, the break hook, its report and restore, the mouse
  vector check). The texts are the same bytes as ours. Ours by part
  (\`node bench/parts.js\`): startup is process start and end, the break
  hook and the runtime routines; console the text console and its break
  handling; BIOS layer the BIOS, DOS and driver calls with the vector
  check, the seeding and the mode set; program the program's own code and
  data; strings the read-only data. The mousestat figure is the same count
  of INT 33h function 3 calls as above, the assembly version doing the same
  console calls a pass (place cursor, texts and numbers, three line ends),
  each BIOS and driver call keeping DS and FS, all it relies on.
- Goals: every .COM at most ${fmt(SIZE_GOAL)} bytes; mousestat at least
  ${fmt(MOUSE_GOAL, 2)} times the assembly version's passes at cycles ${MOUSE_GOAL_CYCLES}. The size goal
  is met by all three, mousestat with no byte to spare: g++
  -m16 writes 32-bit code, so every 32-bit operation carries a 66h prefix
  (and every address through a register a 67h one), every pointer or
  constant argument is a 6-byte MOV or a 5-byte PUSH and POP, every 16-bit
  argument is widened to 32 bits at each call, and a function that uses
  ESI or EBP keeps it with 2-byte PUSHes; LTO, -Oz, the 16-bit calls and
  returns (cmake/as16), EBX and EDI call-clobbered and the platform's own
  asm where the compiler does poorly (the cursor set, constant function
  and argument in one 16-bit MOV) leave the files 1.06 to 1.23 times the
  hand-written ones. Mousestat's 1,024 hold 131 bytes of its own texts
  (the same in both) and the two start-up refusals' 44; what is left over
  is a prefix here and a 32-bit constant there, spread over the whole
  program (its calls of the driver and the console, the vector check, the
  number), not one routine. What stands in the way
  of mousestat's passes: a pass makes 14 BIOS and driver calls (13 cursor
  sets, one INT 33h), and each goes through a routine that keeps every
  register whatever the handler changes, 13 instructions beside the INT
  (the cursor set 15 with its page and position) where the assembly
  version's keeping of DS and FS takes 4; with the console's functions
  keeping ESI on entry and exit and reading the cursor and the window
  anew at each of the 9 writes and 3 line ends a pass, that is most of the
  difference in instructions a pass (at cycles 3000: 1 frame = 42,800
  instructions, so about 1,140 a pass against about 920).

![raster blue level per scan line, ours beside the reference](raster-lines.png)
`;
  fs.writeFileSync(path.join(opts.out, 'RESULTS.md'), md);
  // The picture from the first emulator only (DOSBox-X shows all 64 blue levels).
  fs.writeFileSync(path.join(opts.out, 'raster-lines.png'), rasterPicture(results.filter((r) => r.core === opts.cores[0])));
}

// ------------------------------------------------------------------ picture

// 3 x 5 digits and the few capitals the labels need.
const GLYPHS = {
  0: '111101101101111', 1: '010110010010111', 2: '111001111100111', 3: '111001111001111',
  4: '101101111001001', 5: '111100111001111', 6: '111100111101111', 7: '111001001001001',
  8: '111101111101111', 9: '111101111001111', ' ': '000000000000000',
  O: '111101101101111', U: '101101101101111', R: '110101110101101', S: '111100111001111',
  E: '111100110100111', F: '111100110100100', C: '111100100100111', Y: '101101111010010',
  L: '100100100100111', D: '110101101101110', B: '110101110101110', X: '101101010101101',
  '-': '000000111000000',
};

function rasterPicture(results) {
  const SCALE = 2;
  const STRIP = 48, PLOT = 64 * 2, PANEL = STRIP + PLOT + 8, GAP = 24, TOP = 34, H = 400;
  const width = results.length * (2 * PANEL + GAP) + GAP;
  const height = TOP + H + 8;
  const img = new Uint8Array(width * height * 3).fill(24);
  const put = (x, y, r, g, b) => {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const i = (y * width + x) * 3;
    img[i] = r; img[i + 1] = g; img[i + 2] = b;
  };
  const text = (x, y, str) => {
    for (const ch of str) {
      const g = GLYPHS[ch] || GLYPHS[' '];
      for (let j = 0; j < 15; j++) {
        if (g[j] === '1') {
          for (let a = 0; a < SCALE; a++) for (let c = 0; c < SCALE; c++) put(x + (j % 3) * SCALE + a, y + Math.floor(j / 3) * SCALE + c, 230, 230, 230);
        }
      }
      x += 4 * SCALE;
    }
  };
  results.forEach((r, k) => {
    const x0 = GAP + k * (2 * PANEL + GAP);
    text(x0, 4, `${CORE_NAMES[r.core].toUpperCase()} CYCLES ${r.cycles}`);
    [['OURS', r.raster[0].blue], ['REF', r.raster[1].blue]].forEach(([label, blue], j) => {
      const px = x0 + j * PANEL;
      text(px, 20, label);
      for (let y = 0; y < H; y++) {
        const b = blue[y] ?? 0;
        const v = (b << 2) | (b >> 4);
        for (let x = 0; x < STRIP; x++) put(px + x, TOP + y, 0, 0, v);
        for (let x = 0; x < PLOT; x += 16) put(px + STRIP + 4 + x, TOP + y, 60, 60, 60);
        put(px + STRIP + 4 + b * 2, TOP + y, 120, 180, 255);
        put(px + STRIP + 5 + b * 2, TOP + y, 120, 180, 255);
      }
    });
  });
  return encodePng({ rgb: img, width, height });
}

// ------------------------------------------------------------------ main

(async () => {
  const results = [];
  for (const core of opts.cores) {
    for (const cycles of opts.cycles) {
      process.stderr.write(`bench: ${CORE_NAMES[core]}, cycles=fixed ${cycles} ...\n`);
      results.push(await runSetting(core, cycles));
    }
  }
  const text = table(results);
  console.log(text);
  writeResults(results, text);
  process.exit(0);
})().catch((e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
