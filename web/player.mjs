// The player: one program's run in an emulator core from its start to its
// end, without the page. A run is a handle (a plain object the page shows
// and tests read) whose life is
//   loading -> running -> ended (exitCode set; the emulator stops on the
//                                program's last screen: stoppedAt)
//   loading -> failed (error set)
// and which a newer start cancels at any point: its emulator stops and
// nothing of it reaches the page any more. Starts are queued, so that two
// emulators never start at once.
//
// The emulator tells nothing of a program's start and end: the batch file
// (batch.mjs) leaves STARTED.TXT and ENDED.TXT on C:, which the run polls
// for. Input waits for the program: DOSBox-X stops for good on a key that
// comes while it is still starting DOS.
//
// `createPlayer(options)`:
//   cores         { id: { name, start(init) -> Promise<emulator> } }
//   programs      { name: { file, about } }
//   confOf        (core, cycles) -> the dosbox configuration's text
//   fetchProgram  (file) -> Promise<Uint8Array>, a fresh copy each time
//   now           the clock in ms (performance.now in the page)
//   times         overrides of TIMES
//   onChange      (run, what): what is 'loading', 'running', 'paused',
//                 'resumed', 'ended', 'stopped', 'failed' or 'cancelled'
//   onFrame       (run, emulator, rgb, rgba): a frame of the current run
// An emulator is what the `emulators` package's workers resolve with
// (events().onFrame, fsTree, fsReadFile, pause, resume, exit, width,
// height, sendKeyEvent, sendMouseButton, sendMouseMotion).

import { START_FILE, END_FILE, runFiles, exitCodeOf } from './batch.mjs';

export const TIMES = Object.freeze({
  startPollMs: 50,        // the batch file's STARTED.TXT, while loading
  endPollMs: 250,         // its ENDED.TXT, while running
  startTimeoutMs: 30000,  // a start that never answers
  clickMs: 150,           // a click's press: a program polling the port can miss a shorter one
});

const RUN_FIELDS = {
  state: 'loading', exitCode: null, error: null, firstFrameAt: null, startedProgramAt: null, frames: 0,
  paused: false, pauseReason: null, stoppedAt: null,
};

export function createPlayer({
  cores, programs, confOf, fetchProgram, now = () => Date.now(), times = {}, onChange = () => {}, onFrame = () => {},
}) {
  const T = { ...TIMES, ...times };
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  let current = null;       // the newest run's handle
  let ci = null;            // the emulator of the current run, once started
  let count = 0;
  let queue = Promise.resolve();
  const held = { keys: new Set(), buttons: new Set() };

  const live = (run) => run === current && run.state !== 'cancelled';
  const tell = (run, what) => { if (live(run)) onChange(run, what); };

  async function stopEmulator() {
    const old = ci;
    ci = null;
    held.keys.clear();
    held.buttons.clear();
    if (!old) return;
    try {
      await old.exit();
    } catch (e) {
      console.warn('emulator exit:', e);
    }
  }

  function cancel(run) {
    if (!run || run.state === 'cancelled') return;
    const was = run.state;
    run.state = 'cancelled';
    if (was !== 'failed') onChange(run, 'cancelled');
  }

  // Starts `program` on `core` at `cycles`; `why` goes before the page's
  // text of the run. Returns the run's handle at once; `done` settles once
  // the emulator has started (or the start failed or was cancelled).
  function start({ program, cycles, core }, why = '') {
    if (!programs[program]) throw new Error(`no program ${program}`);
    if (!cores[core]) throw new Error(`no core ${core}`);
    const run = {
      id: ++count, program, file: programs[program].file, core, coreName: cores[core].name, cycles, why,
      startedAt: now(), ...RUN_FIELDS,
    };
    cancel(current);
    current = run;
    onChange(run, 'loading');
    const done = queue.then(() => launch(run)).catch((e) => {
      if (!live(run)) return;
      run.state = 'failed';
      run.error = String((e && e.message) || e);
      onChange(run, 'failed');
    });
    queue = done;
    return { run, done };
  }

  async function launch(run) {
    await stopEmulator();
    if (!live(run)) return;
    const file = run.file;
    const starting = cores[run.core].start([
      { dosboxConf: confOf(run.core, run.cycles), jsdosConf: { version: '8' } },
      ...runFiles(file, await fetchProgram(file)),
    ]);
    // A start that never answers must not block the next one.
    let timer;
    const own = await Promise.race([
      starting,
      new Promise((_, reject) => {
        timer = setTimeout(() => {
          starting.then((late) => late.exit()).catch(() => {});
          reject(new Error(`the emulator did not start within ${T.startTimeoutMs / 1000} s; Restart tries again`));
        }, T.startTimeoutMs);
      }),
    ]).finally(() => clearTimeout(timer));
    if (!live(run)) {
      own.exit().catch(() => {});
      return;
    }
    ci = own;
    own.events().onFrame((rgb, rgba) => {
      if (!live(run)) return;
      run.frames++;
      onFrame(run, own, rgb, rgba);
      if (run.firstFrameAt === null) {
        run.firstFrameAt = now();
        toRunning(run);
      }
    });
    watch(run, own);
  }

  // Running: the program has started and its screen has come.
  function toRunning(run) {
    if (run.state !== 'loading' || run.firstFrameAt === null || run.startedProgramAt === null) return;
    run.state = 'running';
    tell(run, 'running');
  }

  async function watch(run, own) {
    let started = false;
    while (live(run)) {
      await wait(started ? T.endPollMs : T.startPollMs);
      if (!live(run)) return;
      if (run.paused) continue;
      let tree;
      try {
        tree = await own.fsTree();
      } catch {
        return; // the emulator went away
      }
      if (!live(run)) return;
      const names = new Set((tree.nodes || []).map((n) => n.name.toUpperCase()));
      if (!started && names.has(START_FILE)) {
        started = true;
        run.startedProgramAt = now();
        toRunning(run);
      }
      if (names.has(END_FILE)) {
        // Only read once it is there: reading a missing file may never settle.
        const code = exitCodeOf(await own.fsReadFile(END_FILE));
        if (!live(run)) return;
        if (code === null) continue; // caught before DOS wrote it all
        await ended(run, code);
        return;
      }
    }
  }

  // Ended: the program's last screen is on the page (the batch file writes
  // the end file only after the emulator has drawn it), and the emulator
  // stops on it.
  async function ended(run, code) {
    run.exitCode = code;
    run.state = 'ended';
    tell(run, 'ended');
    await stopEmulator();
    run.stoppedAt = now();
    tell(run, 'stopped');
  }

  // ---- pause: the emulator's loop stops, no frames, its clock stands still

  function pause(reason = 'button') {
    const run = current;
    if (!ci || !run || run.paused || run.state !== 'running') return false;
    releaseHeld();
    ci.pause();
    Object.assign(run, { paused: true, pauseReason: reason });
    tell(run, 'paused');
    return true;
  }

  function resume() {
    const run = current;
    if (!ci || !run || !run.paused) return false;
    ci.resume();
    Object.assign(run, { paused: false, pauseReason: null });
    tell(run, 'resumed');
    return true;
  }

  // ---- input: only while the program runs; what is held is let go on a
  // pause, at the end and when the page loses the keyboard

  const usable = () => Boolean(ci && current && !current.paused && current.state === 'running');

  function key(code, down) {
    if (down ? !usable() : !(ci && held.keys.has(code))) return false;
    if (down) held.keys.add(code);
    else held.keys.delete(code);
    ci.sendKeyEvent(code, down);
    return true;
  }

  function button(b, down) {
    if (down ? !usable() : !(ci && held.buttons.has(b))) return false;
    if (down) held.buttons.add(b);
    else held.buttons.delete(b);
    ci.sendMouseButton(b, down);
    return true;
  }

  // A press and a release T.clickMs later, of the same emulator.
  function click(b) {
    if (!usable()) return false;
    const own = ci;
    own.sendMouseButton(b, true);
    setTimeout(() => own.sendMouseButton(b, false), T.clickMs);
    return true;
  }

  // The mouse to a fraction (0..1) of the screen's width and height.
  function motion(fx, fy) {
    if (!usable()) return false;
    ci.sendMouseMotion(Math.min(1, Math.max(0, fx)), Math.min(1, Math.max(0, fy)));
    return true;
  }

  function releaseHeld() {
    if (!ci) return;
    for (const k of [...held.keys].reverse()) ci.sendKeyEvent(k, false);
    for (const b of held.buttons) ci.sendMouseButton(b, false);
    held.keys.clear();
    held.buttons.clear();
  }

  // Ends the current run, whatever its state, and stops its emulator.
  function stop() {
    cancel(current);
    queue = queue.then(stopEmulator);
    return queue;
  }

  return {
    start,
    stop,
    get run() { return current; },
    pause,
    resume,
    usable,
    holdsKey: (code) => held.keys.has(code),
    key,
    button,
    click,
    motion,
    releaseHeld,
  };
}
