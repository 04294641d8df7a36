'use strict';
// The bench's measurements in the emulator: one session per core and
// cycles setting runs each catalogued program beside its hand-written
// yardsticks under BENCHRUN (bench/benchrun.asm), one right after the
// other, so all see the same machine. What is measured of a program, and
// against which yardsticks, is its entry in MEASURES:
//
//   R   the frames while it runs: fitted by fit.js into DAC writes a frame;
//   F   BENCHRUN F: the time from the mode 13h set to the mode 03h set with
//       a key already waiting, in frames;
//   M   BENCHRUN M: INT 33h function 3 calls (one a pass) during the
//       counting window, in passes a frame.

const fs = require('fs');
const path = require('path');
const { startSession, poll, programs, KEY } = require('../emulator');
const { blueLines, fitLines, rasterFigures, farewellFrames, mousePasses } = require('./fit');
const { programParts } = require('./parts');

const STARTUP_SOURCE = path.join(__dirname, '..', 'platform', 'dos', 'startup.S');
const LIMIT_SOURCE = path.join(__dirname, '..', 'cmake', 'DosProgram.cmake');

// Each program's measure: its kind (above), the figure's name and whether
// higher is better, its yardsticks (the .COM files bench/CMakeLists.txt
// assembles; `whole` the whole program by hand, for its size) and its goal:
// ours against `against` (the tighter of them on each core where there are
// two) at least or at most `ratio`, judged at the default speed. Raster's
// is judged against its REP OUTSB loop alone: no one loop is the tighter
// on both cores (bench/loops/raster.inc), and that one is at most settings
// and is the loop ours is; RESULTS.md reports ours against the other beside.
const MEASURES = {
  raster: {
    kind: 'R', figure: 'DAC writes a frame', higher: true,
    yardsticks: { ref: 'RASTREF.COM', rep: 'RASTREP.COM', whole: 'RASTWH.COM' },
    timed: ['ref', 'rep'], goal: { against: ['rep'], ratio: 1 },
  },
  farewell: {
    kind: 'F', figure: 'frames to draw', higher: false,
    yardsticks: { ref: 'FAREREF.COM', whole: 'FAREWH.COM' },
    timed: ['ref'], goal: { against: ['ref'], ratio: 1 },
  },
  mousestat: {
    kind: 'M', figure: 'passes a frame', higher: true,
    yardsticks: { ref: 'MOUSREF.COM', whole: 'MOUSWH.COM', keep: 'MOUSKEEP.COM' },
    timed: ['ref', 'whole', 'keep'], goal: { against: ['keep'], ratio: 0.9 },
  },
};

// The catalogued programs with their measures, in catalogue order; throws
// naming a program that has none.
function measured() {
  return programs().map(({ name, dos }) => {
    const m = MEASURES[name];
    if (!m) throw new Error(`bench: no measure for ${name} (MEASURES in bench/measure.js)`);
    return { name, dos, ...m };
  });
}

// Frames fitted for raster's figures, at most: enough for their mean to
// settle to a small part of a DAC write a frame (rasterFigures).
const FIT_FRAMES = 25;
// How long a record may take to appear, but for the farewell fields, which
// take minutes at the lowest speeds.
const WAIT_MS = 120000;
const FAREWELL_WAIT_MS = 600000;

// Waits until the frames show steady bars, then fits the next few frames;
// returns rasterFigures' result.
async function measureRaster(s, name) {
  const fits = [];
  let seen = s.frameCount;
  let lastNew = Date.now();
  await poll(() => {
    // Frames come only when the screen changes: bars that stand perfectly
    // still send none, and then the frames fitted so far have to do.
    if (fits.length && Date.now() - lastNew > 3000) return true;
    if (!s.frame || s.frame.seq === seen) return false;
    seen = s.frame.seq;
    lastNew = Date.now();
    const fit = fitLines(blueLines(s.frame, s.core));
    if (!fit || fit.rms > 1.5) fits.length = 0;
    else fits.push(fit);
    return fits.length >= FIT_FRAMES;
  }, { timeout: 60000, every: 30, fail: () => `${s.label}: ${name} showed no steady bars (${fits.length} frames fitted)` });
  return rasterFigures(fits);
}

// The runs of a setting in order: { program, which ('ours' or a yardstick),
// file, id } for each program and each of its timed yardsticks.
function runsOf(list) {
  const runs = [];
  for (const p of list) {
    for (const which of ['ours', ...p.timed]) {
      runs.push({ program: p, which, file: which === 'ours' ? p.dos : p.yardsticks[which], id: `B${runs.length}` });
    }
  }
  return runs;
}

// The batch file running them: BENCHRUN's mode letter, the program, its
// record; before a raster run the flag file the host waits for.
function batchOf(runs) {
  const lines = ['@echo off'];
  for (const r of runs) {
    if (r.program.kind === 'R') lines.push(`echo x>${r.id}.FLG`);
    lines.push(`BENCHRUN ${r.program.kind} ${r.file} ${r.id}.BIN`);
  }
  return lines;
}

// { core, cycles, figures: { NAME: { ours, ref, ... } } } for one setting,
// each figure a number (the measure's); `bin` holds our .COM files, `refs`
// the yardsticks and BENCHRUN.COM.
async function measureSetting({ core, cycles, bin, refs, label }) {
  const runs = runsOf(measured());
  const files = [...new Set(runs.map((r) => path.join(r.which === 'ours' ? bin : refs, r.file))), path.join(refs, 'BENCHRUN.COM')];
  const s = await startSession({ core, cycles, batch: batchOf(runs), label, files });
  const figures = {};
  try {
    for (const r of runs) {
      let figure;
      if (r.program.kind === 'R') {
        await s.waitFile(`${r.id}.FLG`, { timeout: WAIT_MS });
        figure = (await measureRaster(s, r.file)).dacWritesPerFrame;
        await s.key(KEY.Space);
        await s.waitFile(`${r.id}.BIN`, { minSize: 16, timeout: WAIT_MS });
      } else {
        const record = await s.waitFile(`${r.id}.BIN`, { minSize: 16, timeout: r.program.kind === 'F' ? FAREWELL_WAIT_MS : WAIT_MS });
        figure = r.program.kind === 'F' ? farewellFrames(record) : mousePasses(record);
      }
      (figures[r.program.name] ??= {})[r.which] = figure;
    }
    return { core, cycles, figures };
  } finally {
    await s.close();
  }
}

// The bytes of the DOS messages in an assembler source: the .ascii texts
// ended by the '$' that INT 21h function 09h stops at.
function dosMessageBytes(source) {
  let bytes = 0;
  for (const m of source.matchAll(/\.ascii\s+"((?:[^"\\]|\\.)*\$)"/g)) bytes += m[1].replace(/\\./g, '.').length;
  return bytes;
}

// The build's limit on a .COM's bytes, from the CMake file that checks it.
function sizeLimit(source = fs.readFileSync(LIMIT_SOURCE, 'utf8')) {
  const m = /set\(DOS_IMAGE_LIMIT\s+(\d+)\)/.exec(source);
  if (!m) throw new Error(`${LIMIT_SOURCE} sets no DOS_IMAGE_LIMIT`);
  return Number(m[1]);
}

// Each program's bytes: ours (with its parts, from the ELF beside it) and
// each yardstick's; `messages`: the bytes of the start-up's refusals, which
// every program holds; `limit` the build's limit.
function measureSizes({ bin, refs }) {
  const size = (dir, f) => fs.statSync(path.join(dir, f)).size;
  const sizes = {};
  for (const p of measured()) {
    const elf = path.join(bin, `${p.name}.elf`);
    sizes[p.name] = { ours: size(bin, p.dos), parts: fs.existsSync(elf) ? programParts(elf) : null };
    for (const [which, file] of Object.entries(p.yardsticks)) sizes[p.name][which] = size(refs, file);
  }
  return { programs: sizes, messages: dosMessageBytes(fs.readFileSync(STARTUP_SOURCE, 'latin1')), limit: sizeLimit() };
}

module.exports = { MEASURES, FIT_FRAMES, measured, runsOf, batchOf, measureSetting, dosMessageBytes, sizeLimit, measureSizes };
