'use strict';
// Runs DOS .COM programs headless in DOSBox or DOSBox-X (the `emulators`
// package, WebAssembly) and reads back what they leave behind.
//
// A session's C: drive holds the programs, PROBE.COM and a batch file
// _RUN.BAT, which the configuration's autoexec runs; runSequence puts one
// probe before and one after each program:
//     @echo off
//     <setup lines, e.g. PROBE M 01 A 17>
//     PROBE S B1.BIN            machine state just before the program
//     RASTER.COM
//     PROBE S A1.BIN            state and exit code just after it
//     <lines after it, e.g. PROBE U E A 07>
//     PROBE S B2.BIN            and so on for the next program
// Files appearing on C: are the only sign of progress the emulator gives, so
// every wait polls fsTree() under a time-out.
//
// Coordinates are 0-based, as the BIOS counts: column 0, row 0 is top left.

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { EmulatorError } = require('./errors');
const { dosboxConf } = require('./config');
const { PROBE_SOURCE, probeLayout, parseState } = require('./state');
const { loadFont, decodeText } = require('./screen');
const { encodePng } = require('./png');

const REPO = path.resolve(__dirname, '..');
// Set in the environment, relative to the current directory; by default
// the build folder at the top of the tree and emulator/ in it.
const DOS_BIN = process.env.DOS_BIN ? path.resolve(process.env.DOS_BIN) : path.join(REPO, 'build');
const OUT = process.env.EMULATOR_OUT ? path.resolve(process.env.EMULATOR_OUT) : path.join(REPO, 'build', 'emulator');
const CORES = ['dosbox', 'dosboxx'];

// js-dos key codes (GLFW numbering): letters are their upper-case ASCII
// code, digits their ASCII code.
const KEY = {
  SPACE: 32, ESC: 256, ENTER: 257, TAB: 258, BACKSPACE: 259,
  RIGHT: 262, LEFT: 263, DOWN: 264, UP: 265, PAUSE: 284,
  F1: 290, F11: 300, F12: 301, LSHIFT: 340, LCTRL: 341, LALT: 342, RSHIFT: 344, RCTRL: 345, RALT: 346,
};
const MOUSE = { LEFT: 0, RIGHT: 1 };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Rejects with `what` when `promise` has not settled within `ms`.
function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new EmulatorError(`timed out after ${ms} ms: ${what}`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// ------------------------------------------------------------------ files

function ensureDir(dir) {
  fs.mkdirSync(dir, { recursive: true });
}

// Writes through a temporary name so that parallel test processes never
// read a half-written file.
function writeAtomic(file, data) {
  ensureDir(path.dirname(file));
  const tmp = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, data);
  fs.renameSync(tmp, file);
}

// Assembles `src` (nasm; a path, relative ones from `from`) into
// OUT/bin/<NAME>.COM unless that is newer than the source; returns the
// .COM's path.
function assemble(src, from = process.cwd()) {
  const input = path.resolve(from, src);
  const output = path.join(OUT, 'bin', path.basename(input).replace(/\.asm$/i, '.COM'));
  const fresh = fs.existsSync(output) && fs.statSync(output).mtimeMs >= fs.statSync(input).mtimeMs;
  if (!fresh) {
    const tmp = `${output}.${process.pid}.tmp`;
    ensureDir(path.dirname(output));
    try {
      execFileSync('nasm', ['-f', 'bin', '-o', tmp, input], { stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
      throw new EmulatorError(`nasm failed on ${src}: ${e.stderr || e.message}`);
    }
    fs.renameSync(tmp, output);
  }
  return output;
}

function probeFile() {
  return dosFile(assemble(PROBE_SOURCE));
}

// A file for the C: drive. `spec` is a DOS file name looked up in DOS_BIN,
// a path, or { path: 'NAME.EXT', contents }.
function dosFile(spec) {
  if (typeof spec === 'object' && spec.contents) {
    return { path: spec.path.toUpperCase(), contents: Uint8Array.from(spec.contents) };
  }
  const file = spec.includes('/') ? spec : path.join(DOS_BIN, spec);
  if (!fs.existsSync(file)) {
    throw new EmulatorError(`${spec}: no such file (${file}); build the programs first or set DOS_BIN`);
  }
  // Uint8Array.from: a Buffer from readFileSync may be a view into a shared
  // pool, and the emulator would receive the whole pool.
  return { path: path.basename(file).toUpperCase(), contents: Uint8Array.from(fs.readFileSync(file)) };
}

// ------------------------------------------------------------------ config

// The configuration of a run: machine, memsize, cputype and cycles as
// given (dosbox.conf's own by default), `conf` sections on top.
function runConf({ core, mouse = true, conf = {}, ...params }) {
  const sections = {};
  // DOSBox-X unmasks the keyboard line whenever INT 16h is asked for a key,
  // which a real BIOS does not do and which would hide a masked line.
  if (core === 'dosboxx') sections.dosbox = { 'unmask keyboard on int 16 read': 'false' };
  if (!mouse) {
    if (core !== 'dosboxx') throw new EmulatorError('only the DOSBox-X core can run without a mouse driver');
    sections.dos = { int33: 'false' };
  }
  for (const [name, values] of Object.entries(conf)) sections[name] = { ...(sections[name] || {}), ...values };
  return dosboxConf({ ...params, sections });
}

let emulatorsLoaded = null;
function emulators() {
  if (!emulatorsLoaded) {
    require('emulators');
    emulatorsLoaded = global.emulators;
    emulatorsLoaded.pathPrefix = path.dirname(require.resolve('emulators')) + '/';
    globalThis.ImageData ??= class ImageData {
      constructor(data, width, height) { Object.assign(this, { data, width, height }); }
    };
  }
  return emulatorsLoaded;
}

// ------------------------------------------------------------------ session

// One emulator session. Keeps the last frame (frames arrive only when the
// screen changes), the console output and the emulator's error messages.
class Session {
  constructor(core, ci, label) {
    this.core = core;
    this.ci = ci;
    this.label = label;
    this.frame = null; // { rgb, width, height, seq, time }
    this.frameCount = 0;
    this.stdout = '';
    this.errors = [];
    this.listeners = new Set();
    this.closed = false;
    this.startedAt = Date.now();
    ci.events().onFrame((rgb) => {
      if (!rgb) return;
      this.frameCount += 1;
      this.frame = {
        rgb: Uint8Array.from(rgb), width: ci.width(), height: ci.height(), seq: this.frameCount, time: Date.now(),
      };
      for (const fn of this.listeners) fn(this.frame);
    });
    ci.events().onStdout((text) => { this.stdout += text; });
    ci.events().onMessage((type, ...args) => {
      if (type === 'error') this.errors.push(args.join(' '));
    });
  }

  // Called with every frame from now on; returns a function that stops it.
  onFrame(fn) {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  // Throws when the session can no longer make progress.
  checkAlive() {
    if (this.closed) throw new EmulatorError(`${this.label}: session already closed`);
    const bad = this.stdout.match(/PROBE: [^\r\n]*/);
    if (bad) throw new EmulatorError(`${this.label}: ${bad[0]}`);
    const panic = this.errors.find((e) => /panic|abort|RuntimeError|signature mismatch/i.test(e));
    if (panic) throw new EmulatorError(`${this.label}: emulator failed: ${panic}`);
  }

  async files() {
    const tree = await withTimeout(this.ci.fsTree(), 10000, `${this.label}: fsTree`);
    const out = new Map();
    for (const n of tree.nodes || []) if (!n.nodes) out.set(n.name.toUpperCase(), n.size);
    return out;
  }

  // Waits until `name` exists on C: with at least `minSize` bytes and returns
  // its contents.
  async waitFile(name, { timeout = 20000, minSize = 0 } = {}) {
    const upper = name.toUpperCase();
    const until = Date.now() + timeout;
    for (;;) {
      this.checkAlive();
      const size = (await this.files()).get(upper);
      if (size != null && size >= minSize) return this.readFile(upper);
      if (Date.now() > until) {
        throw new EmulatorError(`${this.label}: ${upper} did not appear within ${timeout} ms`);
      }
      await sleep(40);
    }
  }

  async readFile(name) {
    return withTimeout(this.ci.fsReadFile(name.toUpperCase()), 10000, `${this.label}: reading ${name}`);
  }

  async hasFile(name) {
    return (await this.files()).has(name.toUpperCase());
  }

  // Waits for the state record that PROBE S wrote to `name`.
  async waitState(name = 'STATE.BIN', { timeout = 20000 } = {}) {
    const until = Date.now() + timeout;
    for (;;) {
      const data = await this.waitFile(name, { timeout: Math.max(until - Date.now(), 1), minSize: probeLayout().SIZE });
      const state = parseState(data, { partialOk: true });
      if (state) return state;
      if (Date.now() > until) throw new EmulatorError(`${this.label}: ${name} stayed incomplete`);
      await sleep(40);
    }
  }

  // ---- keyboard

  keyDown(code) { this.ci.sendKeyEvent(code, true); }

  keyUp(code) { this.ci.sendKeyEvent(code, false); }

  // Holds the key long enough for a program that polls port 60h.
  async key(code, holdMs = 150) {
    this.keyDown(code);
    await sleep(holdMs);
    this.keyUp(code);
    await sleep(40);
  }

  // Types letters, digits and blanks.
  async type(text, holdMs = 120) {
    for (const ch of text.toUpperCase()) {
      if (!/[A-Z0-9 ]/.test(ch)) throw new EmulatorError(`type(): no key code for ${JSON.stringify(ch)}`);
      await this.key(ch.charCodeAt(0), holdMs);
    }
  }

  // Ctrl-Break: Ctrl held, Pause pressed. Only the DOSBox-X core turns it
  // into a break (INT 1Bh, 40:71 bit 7, a 0000h keystroke); the DOSBox core
  // ignores it. Pause is never sent alone: that crashes DOSBox-X.
  async ctrlBreak(holdMs = 150) {
    this.keyDown(KEY.LCTRL);
    await sleep(60);
    this.keyDown(KEY.PAUSE);
    await sleep(holdMs);
    this.keyUp(KEY.PAUSE);
    await sleep(60);
    this.keyUp(KEY.LCTRL);
    await sleep(40);
  }

  // ---- mouse: positions are fractions 0..1 of the screen

  mouseMove(fx, fy) { this.ci.sendMouseMotion(fx, fy); }

  mouseButton(button, down) { this.ci.sendMouseButton(button, down); }

  async click(button = MOUSE.LEFT, holdMs = 150) {
    this.mouseButton(button, true);
    await sleep(holdMs);
    this.mouseButton(button, false);
    await sleep(40);
  }

  // ---- frames

  // Resolves with the first frame (the current one included, unless
  // `fresh`) for which `pred(frame)` is true.
  async waitFrame(pred, { timeout = 15000, fresh = false, what = 'a matching frame' } = {}) {
    const until = Date.now() + timeout;
    let lastSeen = fresh ? this.frameCount : -1;
    for (;;) {
      this.checkAlive();
      const f = this.frame;
      if (f && f.seq !== lastSeen) {
        lastSeen = f.seq;
        if (await pred(f)) return f;
      }
      if (Date.now() > until) throw new EmulatorError(`${this.label}: no frame showed ${what} within ${timeout} ms`);
      await sleep(25);
    }
  }

  // Decodes the last frame as text (see decodeText).
  async screen(opts = {}) {
    if (!this.frame) throw new EmulatorError(`${this.label}: no frame yet`);
    return decodeText(this.frame, await loadFont(this.core), opts);
  }

  // Waits for a frame whose decoded text satisfies `test`: a RegExp matched
  // against the whole screen (rows joined by \n), or a function of the
  // decoded screen. `opts` are decodeText's and waitFrame's.
  async waitText(test, opts = {}) {
    const font = await loadFont(this.core);
    const check = typeof test === 'function' ? test : (scr) => test.test(scr.text);
    let last = null;
    const matches = (f) => {
      try {
        last = decodeText(f, font, opts);
      } catch {
        return false; // not a text screen of this geometry (yet)
      }
      return check(last);
    };
    try {
      await this.waitFrame(matches, { what: `text ${test}`, ...opts });
      return last;
    } catch (e) {
      if (last) e.message += `\nlast screen:\n${last.text}`;
      throw e;
    }
  }

  // Writes the last frame as a PNG to out/ and returns its path.
  saveFrame(name) {
    if (!this.frame) return null;
    const file = path.join(OUT, 'frames', `${name.replace(/[^\w.-]+/g, '_')}.png`);
    writeAtomic(file, encodePng(this.frame));
    return file;
  }

  async close() {
    if (this.closed) return;
    this.closed = true;
    this.listeners.clear();
    try {
      await withTimeout(this.ci.exit(), 10000, `${this.label}: exit`);
    } catch {
      // a session that does not stop is left to the process exit
    }
  }
}

// Starts `core` on `init`, what the emulator package takes: a dosbox.conf
// text and files, or the bytes of a bundle as a player loads it.
async function openSession(core, init, label) {
  if (!CORES.includes(core)) throw new EmulatorError(`unknown core ${core}; use one of ${CORES.join(', ')}`);
  const emu = emulators();
  const ci = await withTimeout(
    core === 'dosboxx' ? emu.dosboxXNode(init) : emu.dosboxNode(init), 30000, `${label}: ${core} start-up`);
  return new Session(core, ci, `${label} [${core}]`);
}

let sessionCounter = 0;

// Starts a session. `batch` is the list of lines of _RUN.BAT; `files` are
// dosFile() specs (PROBE.COM is always there).
// `machine`, `memsize`, `cputype` and `cycles` (a number: fixed that many)
// set the configuration's parameters; `conf` adds or changes sections.
async function startSession({
  core = 'dosbox', batch, files = [], mouse = true, machine, memsize, cputype, cycles, conf, label,
} = {}) {
  const run = `${batch.join('\r\n')}\r\n`;
  const init = [
    runConf({ core, mouse, machine, memsize, cputype, cycles, conf }),
    probeFile(),
    ...files.map(dosFile),
    { path: '_RUN.BAT', contents: Uint8Array.from(Buffer.from(run, 'latin1')) },
  ];
  sessionCounter += 1;
  return openSession(core, init, label || `session ${sessionCounter}`);
}

// Runs programs one after the other in one session, each between two
// probes, and returns what each left behind. Options:
//   core      'dosbox' (default) or 'dosboxx'
//   setup     batch lines before the first run, e.g. ['PROBE M 01 A 17']
//   runs      [{ com, args, probe, during, after }]:
//     com     program: a name in DOS_BIN (e.g. 'RASTER.COM'), a path, or
//             { path, contents }
//     args    its command tail
//     probe   arguments of the probe run just before it; '@' stands for the
//             state record (S B<n>.BIN), e.g. 'P 02 @ T 0024'; default '@'
//     during  async (session, n) => ...: drives the running program (wait
//             for screens, press keys, move the mouse); called once the
//             probe before it has written its record
//     after   batch lines after its closing record (A<n>.BIN)
//   finish    batch lines after the last run
//   files     more files for C:
//   mouse     false: no mouse driver (DOSBox-X only)
//   machine, memsize, cputype, cycles, conf  see startSession
//   timeout   ms for the whole session (default 40000)
//   keepSession  true: the session stays open in result.session
// Result: { runs: [{ before, state, exitCode, frame }], stdout, elapsed }.
async function runSequence({
  core = 'dosbox', setup = [], runs, finish = [], files = [], mouse = true,
  machine, memsize, cputype, cycles, conf, timeout = 40000, keepSession = false, label,
} = {}) {
  const t0 = Date.now();
  const progs = new Map();
  const batch = ['@echo off', ...setup];
  runs.forEach((r, i) => {
    const prog = dosFile(r.com);
    progs.set(prog.path, prog);
    const n = i + 1;
    const probe = (r.probe || '@').replace('@', `S B${n}.BIN`);
    batch.push(`PROBE ${probe}`, `${prog.path}${r.args ? ` ${r.args}` : ''}`, `PROBE S A${n}.BIN`, ...(r.after || []));
  });
  batch.push(...finish);
  const name = label || runs.map((r) => `${dosFile(r.com).path}${r.args ? ` ${r.args}` : ''}`).join(', ');
  const s = await startSession({
    core, mouse, machine, memsize, cputype, cycles, conf, label: name, files: [...progs.values(), ...files], batch,
  });
  const left = () => Math.max(t0 + timeout - Date.now(), 1);
  const results = [];
  try {
    for (let i = 0; i < runs.length; i++) {
      const n = i + 1;
      const before = await s.waitState(`B${n}.BIN`, { timeout: left() });
      if (runs[i].during) {
        await withTimeout(Promise.resolve(runs[i].during(s, n)), left(), `${name}: driving run ${n}`);
      }
      const frame = s.frame;
      const state = await s.waitState(`A${n}.BIN`, { timeout: left() });
      results.push({ before, state, exitCode: state.exitCode, frame });
    }
    const result = { runs: results, stdout: s.stdout, elapsed: Date.now() - t0 };
    if (keepSession) result.session = s;
    return result;
  } catch (e) {
    const png = s.saveFrame(`${name}-${s.core}-${Date.now()}`);
    if (png) e.message += `\nlast frame: ${png}`;
    if (s.stdout.trim()) e.message += `\nconsole output:\n${s.stdout.slice(-800)}`;
    // the runs that did end, for a caller that can tell more from them
    e.partial = results;
    await s.close();
    throw e;
  } finally {
    if (!keepSession) await s.close();
  }
}

// One program between two probes: runSequence with a single run. Takes
// the options of runSequence and of one run (com, args, probe, during,
// after) and returns { exitCode, state, before, frame, stdout, elapsed }.
async function runProgram(opts = {}) {
  const { com, args, probe, during, after, ...rest } = opts;
  const r = await runSequence({ ...rest, runs: [{ com, args, probe, during, after }] });
  return { ...r.runs[0], stdout: r.stdout, elapsed: r.elapsed, session: r.session };
}

module.exports = {
  CORES, KEY, MOUSE, DOS_BIN, OUT, runConf,
  runProgram, runSequence, startSession, openSession, assemble, dosFile, writeAtomic, sleep, withTimeout,
};
