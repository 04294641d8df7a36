'use strict';
// The bench's measurements in the emulator: one session per core and
// cycles setting runs the pack's programs beside the hand-written
// yardsticks under BENCHRUN (bench/benchrun.asm), each program right after
// its yardstick's run or before it, so both see the same machine:
//
//   raster     the frames while it runs: fitted by fit.js into DAC writes
//              a frame;
//   farewell   BENCHRUN F: the time from the mode 13h set to the mode 03h
//              set with a key already waiting, in frames;
//   mousestat  BENCHRUN M: INT 33h function 3 calls (one a pass) during
//              the counting window, in passes a frame; also for the
//              whole-program assembly versions (bench/whole/mousestat.asm,
//              as it is and keeping every register over its calls).

const fs = require('fs');
const path = require('path');
const { startSession, sleep, program, KEY } = require('../emulator');
const { blueLines, fitLines, rasterFigures, farewellFrames, mousePasses } = require('./fit');
const { programParts } = require('./parts');

const STARTUP_SOURCE = path.join(__dirname, '..', 'platform', 'dos', 'startup.S');

// The .COM files a setting runs: ours from the build, the rest from the
// folder bench.sh assembles them into.
const OURS = { raster: program('raster').dos, farewell: program('farewell').dos, mousestat: program('mousestat').dos };
// For each program its hot loop by hand (`ref`) and the whole program by
// hand (`whole`); for mousestat also the whole program keeping every
// register over its BIOS and driver calls, as ours does (`keep`).
const YARDSTICKS = {
  raster: { ref: 'RASTREF.COM', whole: 'RASTWH.COM' },
  farewell: { ref: 'FAREREF.COM', whole: 'FAREWH.COM' },
  mousestat: { ref: 'MOUSREF.COM', whole: 'MOUSWH.COM', keep: 'MOUSKEEP.COM' },
};

// Frames fitted for raster's figures, at most.
const FIT_FRAMES = 7;
// How long a record may take to appear, but for the farewell fields, which
// take minutes at the lowest speeds.
const WAIT_MS = 120000;
const FAREWELL_WAIT_MS = 600000;

// Waits until the frames show steady bars, then fits the next few frames;
// returns rasterFigures' result and the blue levels of the median frame.
async function measureRaster(s, name) {
  const fits = [];
  const until = Date.now() + 60000;
  let seen = s.frameCount;
  let lastNew = Date.now();
  while (fits.length < FIT_FRAMES) {
    // Frames come only when the screen changes: bars that stand perfectly
    // still send none, and then the frames fitted so far have to do.
    if (fits.length && Date.now() - lastNew > 3000) break;
    if (Date.now() > until) throw new Error(`${s.label}: ${name} showed no steady bars (${fits.length} frames fitted)`);
    await sleep(30);
    if (!s.frame || s.frame.seq === seen) continue;
    seen = s.frame.seq;
    lastNew = Date.now();
    const fit = fitLines(blueLines(s.frame, s.core));
    if (!fit || fit.rms > 1.5) { fits.length = 0; continue; }
    fits.push(fit);
  }
  return rasterFigures(fits);
}

// { core, cycles, raster: { ours, ref }, farewell: { ours, ref },
//   mousestat: { ours, ref, whole, keep } } for one setting; `bin` holds our
// .COM files, `refs` the yardsticks and BENCHRUN.COM.
async function measureSetting({ core, cycles, bin, refs, label }) {
  const { raster: R, farewell: F, mousestat: M } = YARDSTICKS;
  const batch = [
    '@echo off',
    'echo x>R1.FLG', `BENCHRUN R ${OURS.raster} R1.BIN`,
    'echo x>R2.FLG', `BENCHRUN R ${R.ref} R2.BIN`,
    `BENCHRUN F ${OURS.farewell} F1.BIN`, `BENCHRUN F ${F.ref} F2.BIN`,
    `BENCHRUN M ${OURS.mousestat} M1.BIN`, `BENCHRUN M ${M.ref} M2.BIN`,
    `BENCHRUN M ${M.whole} M3.BIN`, `BENCHRUN M ${M.keep} M4.BIN`,
  ];
  const files = [...Object.values(OURS).map((f) => path.join(bin, f)),
    ...[R.ref, F.ref, M.ref, M.whole, M.keep, 'BENCHRUN.COM'].map((f) => path.join(refs, f))];
  const s = await startSession({ core, cycles, batch, label, files });
  try {
    const raster = {};
    for (const [which, flag, done, name] of [['ours', 'R1.FLG', 'R1.BIN', OURS.raster], ['ref', 'R2.FLG', 'R2.BIN', R.ref]]) {
      await s.waitFile(flag, { timeout: WAIT_MS });
      raster[which] = await measureRaster(s, name);
      await s.key(KEY.Space);
      await s.waitFile(done, { minSize: 16, timeout: WAIT_MS });
    }
    const record = (name, timeout = WAIT_MS) => s.waitFile(name, { minSize: 16, timeout });
    const farewell = {
      ours: farewellFrames(await record('F1.BIN', FAREWELL_WAIT_MS)),
      ref: farewellFrames(await record('F2.BIN', FAREWELL_WAIT_MS)),
    };
    const mousestat = {};
    for (const [which, name] of [['ours', 'M1.BIN'], ['ref', 'M2.BIN'], ['whole', 'M3.BIN'], ['keep', 'M4.BIN']]) {
      mousestat[which] = mousePasses(await record(name));
    }
    return { core, cycles, raster, farewell, mousestat };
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

// Each program's bytes: ours (with its parts, from the ELF beside it), the
// hot-loop yardstick's and the whole-program assembly version's, and
// mousestat's also of the version keeping every register; `messages`: the
// bytes of the start-up's refusals, which every program holds.
function measureSizes({ bin, refs }) {
  const size = (dir, f) => fs.statSync(path.join(dir, f)).size;
  const sizes = {};
  for (const [name, dos] of Object.entries(OURS)) {
    const elf = path.join(bin, `${name}.elf`);
    sizes[name] = {
      ours: size(bin, dos),
      parts: fs.existsSync(elf) ? programParts(elf) : null,
    };
    for (const [which, file] of Object.entries(YARDSTICKS[name])) sizes[name][which] = size(refs, file);
  }
  return { programs: sizes, messages: dosMessageBytes(fs.readFileSync(STARTUP_SOURCE, 'latin1')) };
}

module.exports = { OURS, YARDSTICKS, FIT_FRAMES, measureSetting, dosMessageBytes, measureSizes };
