'use strict';
// Runs DOS .COM programs headless in DOSBox or DOSBox-X (the `emulators`
// package, WebAssembly) and reads back what they leave behind.
//
// A session's C: drive holds the programs, PROBE.COM and a batch file
// _RUN.BAT, one probe before and one after each program:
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
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const HERE = __dirname;
// Set in the environment, relative to the current directory; by default
// out/ here and the build folder at the top of the tree.
const OUT = process.env.E2E_OUT ? path.resolve(process.env.E2E_OUT) : path.join(HERE, 'out');
const DOS_BIN = process.env.DOS_BIN ? path.resolve(process.env.DOS_BIN) : path.resolve(HERE, '../../build');
const CORES = ['dosbox', 'dosboxx'];

// js-dos key codes (GLFW numbering): letters are their upper-case ASCII
// code, digits their ASCII code.
const KEY = {
  SPACE: 32, ESC: 256, ENTER: 257, TAB: 258, BACKSPACE: 259,
  RIGHT: 262, LEFT: 263, DOWN: 264, UP: 265, PAUSE: 284,
  F1: 290, LSHIFT: 340, LCTRL: 341, LALT: 342, RSHIFT: 344, RCTRL: 345, RALT: 346,
};
const MOUSE = { LEFT: 0, RIGHT: 1 };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class HarnessError extends Error {}

// Rejects with `what` when `promise` has not settled within `ms`.
function withTimeout(promise, ms, what) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new HarnessError(`timed out after ${ms} ms: ${what}`)), ms);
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

// Assembles tests/e2e/<src> (nasm) into out/bin/<NAME>.COM unless that is
// newer than the source; returns the .COM's path.
function assemble(src) {
  const input = path.resolve(HERE, src);
  const output = path.join(OUT, 'bin', path.basename(input).replace(/\.asm$/i, '.COM'));
  const fresh = fs.existsSync(output) && fs.statSync(output).mtimeMs >= fs.statSync(input).mtimeMs;
  if (!fresh) {
    const tmp = `${output}.${process.pid}.tmp`;
    ensureDir(path.dirname(output));
    try {
      execFileSync('nasm', ['-f', 'bin', '-o', tmp, input], { stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
      throw new HarnessError(`nasm failed on ${src}: ${e.stderr || e.message}`);
    }
    fs.renameSync(tmp, output);
  }
  return output;
}

function probeFile() {
  return dosFile(assemble('probe/PROBE.ASM'));
}

// A file for the C: drive. `spec` is a DOS file name looked up in DOS_BIN,
// a path, or { path: 'NAME.EXT', contents }.
function dosFile(spec) {
  if (typeof spec === 'object' && spec.contents) {
    return { path: spec.path.toUpperCase(), contents: Uint8Array.from(spec.contents) };
  }
  const file = spec.includes('/') ? spec : path.join(DOS_BIN, spec);
  if (!fs.existsSync(file)) {
    throw new HarnessError(`${spec}: no such file (${file}); build the programs first or set DOS_BIN`);
  }
  // Uint8Array.from: a Buffer from readFileSync may be a view into a shared
  // pool, and the emulator would receive the whole pool.
  return { path: path.basename(file).toUpperCase(), contents: Uint8Array.from(fs.readFileSync(file)) };
}

// ------------------------------------------------------------------ config

const BASE_CONF = {
  sdl: { autolock: 'false' },
  dosbox: { machine: 'vgaonly', memsize: '16' },
  cpu: { core: 'normal', cputype: 'auto', cycles: 'fixed 3000' },
  mixer: { nosound: 'true' },
  sblaster: { sbtype: 'none' },
  speaker: { pcspeaker: 'false' },
};

function dosboxConf({ core, mouse = true, cycles, conf = {} }) {
  const sections = JSON.parse(JSON.stringify(BASE_CONF));
  if (cycles) sections.cpu.cycles = cycles;
  // DOSBox-X unmasks the keyboard line whenever INT 16h is asked for a key,
  // which a real BIOS does not do and which would hide a masked line.
  if (core === 'dosboxx') sections.dosbox['unmask keyboard on int 16 read'] = 'false';
  if (!mouse) {
    if (core !== 'dosboxx') throw new HarnessError('only the DOSBox-X core can run without a mouse driver');
    sections.dos = { ...(sections.dos || {}), int33: 'false' };
  }
  for (const [name, values] of Object.entries(conf)) sections[name] = { ...(sections[name] || {}), ...values };
  let text = '';
  for (const [name, values] of Object.entries(sections)) {
    text += `[${name}]\n`;
    for (const [k, v] of Object.entries(values)) text += `${k}=${v}\n`;
  }
  // A long autoexec makes the emulator abort: the work is in _RUN.BAT.
  return `${text}[autoexec]\nmount c .\nc:\n_RUN.BAT\n`;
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
    if (this.closed) throw new HarnessError(`${this.label}: session already closed`);
    const bad = this.stdout.match(/PROBE: [^\r\n]*/);
    if (bad) throw new HarnessError(`${this.label}: ${bad[0]}`);
    const panic = this.errors.find((e) => /panic|abort|RuntimeError|signature mismatch/i.test(e));
    if (panic) throw new HarnessError(`${this.label}: emulator failed: ${panic}`);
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
        throw new HarnessError(`${this.label}: ${upper} did not appear within ${timeout} ms`);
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
      const data = await this.waitFile(name, { timeout: Math.max(until - Date.now(), 1), minSize: STATE_HEADER });
      const state = parseState(data, { partialOk: true });
      if (state) return state;
      if (Date.now() > until) throw new HarnessError(`${this.label}: ${name} stayed incomplete`);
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
      if (!/[A-Z0-9 ]/.test(ch)) throw new HarnessError(`type(): no key code for ${JSON.stringify(ch)}`);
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
      if (Date.now() > until) throw new HarnessError(`${this.label}: no frame showed ${what} within ${timeout} ms`);
      await sleep(25);
    }
  }

  // Decodes the last frame as text (see decodeText).
  async screen(opts = {}) {
    if (!this.frame) throw new HarnessError(`${this.label}: no frame yet`);
    return decodeText(this.frame, await loadFont(this.core), opts);
  }

  // Waits for a frame whose decoded text satisfies `test`: a RegExp matched
  // against the whole screen (rows joined by \n), or a function of the
  // decoded screen.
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
      await this.waitFrame(matches, { ...opts, what: `text ${test}` });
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

let sessionCounter = 0;

// Starts a session. `batch` is the list of lines of _RUN.BAT; `files` are
// dosFile() specs (PROBE.COM is always there).
async function startSession({
  core = 'dosbox', batch, files = [], mouse = true, cycles, conf, label,
} = {}) {
  if (!CORES.includes(core)) throw new HarnessError(`unknown core ${core}; use one of ${CORES.join(', ')}`);
  const emu = emulators();
  const run = `${batch.join('\r\n')}\r\n`;
  const init = [
    dosboxConf({ core, mouse, cycles, conf }),
    probeFile(),
    ...files.map(dosFile),
    { path: '_RUN.BAT', contents: Uint8Array.from(Buffer.from(run, 'latin1')) },
  ];
  sessionCounter += 1;
  const name = label || `session ${sessionCounter}`;
  const ci = await withTimeout(
    core === 'dosboxx' ? emu.dosboxXNode(init) : emu.dosboxNode(init), 30000, `${core} start-up`);
  return new Session(core, ci, `${name} [${core}]`);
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
//   cycles, conf  see dosboxConf
//   timeout   ms for the whole session (default 40000)
//   keepSession  true: the session stays open in result.session
// Result: { runs: [{ before, state, exitCode, frame }], stdout, elapsed }.
async function runSequence({
  core = 'dosbox', setup = [], runs, finish = [], files = [], mouse = true,
  cycles, conf, timeout = 40000, keepSession = false, label,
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
    core, mouse, cycles, conf, label: name, files: [...progs.values(), ...files], batch,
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

// ------------------------------------------------------------------ state

const STATE_HEADER = 128;
const VECTORS = ['08', '09', '1B', '1C', '23', '24', '33'];

// Parses what PROBE S writes. Returns null for a file still being written
// when `partialOk`, throws for anything else that is wrong.
function parseState(data, { partialOk = false } = {}) {
  const b = Buffer.from(data);
  if (b.length < STATE_HEADER || b.toString('latin1', 0, 4) !== 'PRB1') {
    if (partialOk && b.length < STATE_HEADER) return null;
    throw new HarnessError(`not a probe state record (${b.length} bytes)`);
  }
  const scrLen = b.readUInt16LE(106);
  if (b.length < STATE_HEADER + scrLen) {
    if (partialOk) return null;
    throw new HarnessError(`probe state record cut short: ${b.length} of ${STATE_HEADER + scrLen} bytes`);
  }
  const columns = b.readUInt16LE(10);
  const rows = b[12] + 1;
  const vectors = {};
  VECTORS.forEach((n, i) => {
    const off = b.readUInt16LE(72 + i * 4);
    const seg = b.readUInt16LE(74 + i * 4);
    vectors[n] = { seg, off, text: `${hex4(seg)}:${hex4(off)}` };
  });
  const kbHead = b.readUInt16LE(28);
  const kbTail = b.readUInt16LE(30);
  const keyBuffer = [];
  for (let p = kbHead; p !== kbTail && keyBuffer.length < 16; p = p + 2 >= 0x3e ? 0x1e : p + 2) {
    if (p < 0x1e || p > 0x3c) break; // relocated buffer: not in the record
    keyBuffer.push(b.readUInt16LE(32 + p - 0x1e));
  }
  const screen = new Uint8Array(b.subarray(STATE_HEADER, STATE_HEADER + scrLen));
  const shownRows = Math.min(rows, Math.floor(scrLen / 2 / Math.max(columns, 1)));
  const textRows = [];
  for (let r = 0; r < shownRows; r++) {
    let line = '';
    for (let c = 0; c < columns; c++) line += String.fromCharCode(screen[(r * columns + c) * 2]);
    textRows.push(line);
  }
  return {
    exitCode: b[4],
    exitType: b[5], // 0 normal end, 1 Ctrl-C/Break, 2 critical error, 3 resident
    videoMode: b[6],
    int10Columns: b[7],
    page: b[8],
    bdaMode: b[9],
    columns,
    rows,
    cursor: { col: b[13], row: b[14] },
    cursorInt10: { col: b[15], row: b[16] },
    cursorShape: b.readUInt16LE(17),
    dac0: [b[19], b[20], b[21]],
    picMask: b[22],
    port60: b[112],
    keyWaiting: b[23] === 1,
    key: b[23] === 1 ? b.readUInt16LE(24) : null,
    keyBuffer,
    bda71: b[26],
    breakFlag: (b[26] & 0x80) !== 0,
    shiftFlags: b[27],
    ticks: b.readUInt32LE(64),
    pageStart: b.readUInt16LE(68),
    vectors,
    psp: b.readUInt16LE(100),
    memoryTop: b.readUInt16LE(102),
    screenSegment: b.readUInt16LE(104),
    screen, // character, attribute, character, attribute, ...
    rowsText: textRows,
    text: textRows.join('\n'),
    char(col, row) { return String.fromCharCode(screen[(row * columns + col) * 2]); },
    attr(col, row) { return screen[(row * columns + col) * 2 + 1]; },
    // attributes of a run of cells
    attrs(col, row, count) {
      const out = [];
      for (let i = 0; i < count; i++) out.push(screen[(row * columns + col + i) * 2 + 1]);
      return out;
    },
    rowText(row) { return textRows[row]; },
  };
}

function hex4(n) {
  return n.toString(16).toUpperCase().padStart(4, '0');
}

// ------------------------------------------------------------------ font and text

const fontCache = new Map();

// The emulator's 9x16 text font, learned once per core from a screen of all
// 256 characters (PROBE F) and kept in out/.
function loadFont(core) {
  if (!fontCache.has(core)) fontCache.set(core, learnFont(core));
  return fontCache.get(core);
}

async function learnFont(core) {
  const version = require('emulators/package.json').version;
  const file = path.join(OUT, `font-${core}-${version}.json`);
  if (fs.existsSync(file)) {
    try {
      return makeFont(JSON.parse(fs.readFileSync(file, 'utf8')).glyphs);
    } catch {
      // learn it again
    }
  }
  const s = await startSession({ core, label: 'font', batch: ['@echo off', 'PROBE M 03 F', 'PROBE W'] });
  try {
    const frame = await s.waitFrame((f) => glyphsFromFrame(f) !== null, { timeout: 20000, what: 'the font table' });
    const glyphs = glyphsFromFrame(frame);
    writeAtomic(file, JSON.stringify({ core, version, glyphs }));
    return makeFont(glyphs);
  } finally {
    await s.close();
  }
}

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
//                raster bars)
function decodeText(frame, font, { cols, rows = 25, fg } = {}) {
  cols = cols || 80;
  const sx = frame.width / (cols * 9);
  const sy = frame.height / (rows * 16);
  if (!Number.isInteger(sx) || !Number.isInteger(sy) || sx < 1 || sy < 1) {
    throw new HarnessError(`a ${frame.width}x${frame.height} frame is no ${cols}x${rows} text screen`);
  }
  const ink = Array.isArray(fg) ? (fg[0] << 16) | (fg[1] << 8) | fg[2] : fg;
  const cells = [];
  const lines = [];
  const px = new Int32Array(144);
  for (let r = 0; r < rows; r++) {
    const rowCells = [];
    let line = '';
    for (let c = 0; c < cols; c++) {
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 9; x++) px[y * 9 + x] = colourAt(frame, (c * 9 + x) * sx, (r * 16 + y) * sy);
      }
      const cell = decodeCell(px, font, ink);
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
    let code = lookup(font, maskOf(px, b));
    if (code !== undefined) return cellResult(code, b, a);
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

// ------------------------------------------------------------------ PNG

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function encodePng({ rgb, width, height }) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    Buffer.from(rgb.buffer, rgb.byteOffset + y * width * 3, width * 3).copy(raw, y * (width * 3 + 1) + 1);
  }
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2; // truecolour
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

module.exports = {
  CORES, KEY, MOUSE, DOS_BIN, OUT, HarnessError,
  runProgram, runSequence, startSession, Session, assemble, dosFile,
  parseState, loadFont, decodeText, pixel, colourAt, encodePng, sleep, withTimeout,
};
