'use strict';
// One emulator session: DOSBox or DOSBox-X (the `emulators` package,
// WebAssembly) started headless on a configuration and the files of its C:
// drive, with the program's keyboard, mouse and screen. run.js starts
// sessions for runs of programs between probes.
//
// Frames arrive only when the screen changes, and files appearing on C: are
// the only other sign of progress the emulator gives: every wait polls
// under a time-out.
//
// Coordinates are 0-based, as the BIOS counts: column 0, row 0 is top left.

const path = require('path');
const { EmulatorError } = require('./errors');
const { KEY, keyCode, MOUSE } = require('./keys.mjs');
const { OUT, writeAtomic } = require('./files');
const { encodePng } = require('./png');
const { core: coreEntry } = require('./cores');
const { sleep, poll } = require('./wait');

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
    // a probe that cannot go on says so on the console and ends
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
    await poll(async () => {
      this.checkAlive();
      const size = (await this.files()).get(upper);
      return size != null && size >= minSize;
    }, { timeout, every: 40, fail: `${this.label}: ${upper} did not appear within ${timeout} ms` });
    return this.readFile(upper);
  }

  async readFile(name) {
    return withTimeout(this.ci.fsReadFile(name.toUpperCase()), 10000, `${this.label}: reading ${name}`);
  }

  async hasFile(name) {
    return (await this.files()).has(name.toUpperCase());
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

  // Types letters, digits and blanks (keyCode throws for anything else).
  async type(text, holdMs = 120) {
    for (const ch of text) await this.key(keyCode(ch), holdMs);
  }

  // Ctrl-Break: Ctrl held, Pause pressed. Only the DOSBox-X core turns it
  // into a break (INT 1Bh, 40:71 bit 7, a 0000h keystroke); the DOSBox core
  // ignores it. Pause is never sent alone: that crashes DOSBox-X. A break
  // also leaves DOSBox-X's DOS one to act on at its next console write,
  // which can crash the core: the batch must not end while the session is
  // used (run.js ends every batch with a hold).
  async ctrlBreak(holdMs = 150) {
    this.keyDown(KEY.ControlLeft);
    await sleep(60);
    this.keyDown(KEY.Pause);
    await sleep(holdMs);
    this.keyUp(KEY.Pause);
    await sleep(60);
    this.keyUp(KEY.ControlLeft);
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
    let lastSeen = fresh ? this.frameCount : -1;
    return poll(async () => {
      this.checkAlive();
      const f = this.frame;
      if (!f || f.seq === lastSeen) return null;
      lastSeen = f.seq;
      return (await pred(f)) && f;
    }, { timeout, every: 25, fail: `${this.label}: no frame showed ${what} within ${timeout} ms` });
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
  const { start } = coreEntry(core);
  const emu = emulators();
  const ci = await withTimeout(emu[start.node](init), 30000, `${label}: ${core} start-up`);
  return new Session(core, ci, `${label} [${core}]`);
}

module.exports = { Session, openSession, withTimeout };
