'use strict';
// Plays one program of the pack in DOSBox (the `emulators` package, in a
// worker) and draws its screen into the canvas. Keys and the mouse reach the
// program while the canvas has focus.
//
// The state of the page is on <body data-state>: loading, running, ended
// or failed; window.dospack holds the details (program, exit code, time of
// the first frame).
(() => {
  // The programs ({ name: { file, about } }, in the picker's order) and the
  // dosbox configuration come from pack.js, which the page's build makes.
  const { programs: PROGRAMS, dosboxConf: DOSBOX_CONF } = window.DOSPACK;
  const FIRST = Object.keys(PROGRAMS)[0];

  // The emulator has no exit event: the batch file leaves the exit code in
  // a file, which the page polls for. No redirection on an `if` line: DOS
  // opens the file even when the condition is false.
  const runBatch = (file) => [
    '@echo off', file, 'if errorlevel 1 goto broke', 'echo 0>ENDED.TXT', 'goto end',
    ':broke', 'echo 255>ENDED.TXT', ':end', '',
  ].join('\r\n');
  const END_FILE = 'ENDED.TXT';
  const END_POLL_MS = 250;
  const START_TIMEOUT_MS = 30000;

  // DOM key codes to the emulator's (GLFW) key codes.
  const KEYS = {
    Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
    BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
    Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
    ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265,
    PageUp: 266, PageDown: 267, Home: 268, End: 269, CapsLock: 280, NumLock: 282,
    NumpadEnter: 335, ShiftLeft: 340, ControlLeft: 341, AltLeft: 342,
    ShiftRight: 344, ControlRight: 345, AltRight: 346,
  };
  for (let c = 65; c <= 90; c++) KEYS[`Key${String.fromCharCode(c)}`] = c;
  for (let d = 0; d <= 9; d++) {
    KEYS[`Digit${d}`] = 48 + d;
    KEYS[`Numpad${d}`] = 320 + d;
  }
  for (let f = 1; f <= 12; f++) KEYS[`F${f}`] = 289 + f;
  // DOM buttons (0 left, 1 middle, 2 right) to the emulator's (0 left, 1 right, 2 middle).
  const BUTTONS = { 0: 0, 1: 2, 2: 1 };

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const picker = $('program');
  const statusLine = $('status');
  const ctx = canvas.getContext('2d', { alpha: false });
  for (const [name, p] of Object.entries(PROGRAMS)) picker.add(new Option(`${name} (${p.file})`, name));

  const page = {
    program: null, state: 'loading', exitCode: null, error: null,
    startedAt: null, firstFrameAt: null, frames: 0,
  };
  window.dospack = page;

  emulators.pathPrefix = new URL('emulators/', document.baseURI).href;

  let ci = null;           // the running emulator
  let run = 0;             // counts starts; callbacks of an older run drop out
  let queue = Promise.resolve();
  const held = { keys: new Set(), buttons: new Set() };
  const programBytes = {};

  function setState(state, text) {
    page.state = state;
    document.body.dataset.state = state;
    statusLine.textContent = text;
  }

  // A fresh copy every time: the emulator hands the buffer over to its
  // worker, which leaves it empty here.
  async function fetchProgram(file) {
    if (!programBytes[file]) {
      const res = await fetch(`dos/${file}`);
      if (!res.ok) throw new Error(`dos/${file}: ${res.status} ${res.statusText}`);
      programBytes[file] = new Uint8Array(await res.arrayBuffer());
    }
    return programBytes[file].slice();
  }

  let image = null;
  function draw(from, rgb, rgba) {
    const w = from.width();
    const h = from.height();
    if (!w || !h) return;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    if (!image || image.width !== w || image.height !== h) image = ctx.createImageData(w, h);
    const out = image.data;
    if (rgb && rgb.length >= w * h * 3) {
      for (let i = 0, j = 0; j < out.length; i += 3, j += 4) {
        out[j] = rgb[i];
        out[j + 1] = rgb[i + 1];
        out[j + 2] = rgb[i + 2];
        out[j + 3] = 255;
      }
    } else if (rgba && rgba.length >= w * h * 4) {
      out.set(rgba.subarray(0, out.length));
      for (let j = 3; j < out.length; j += 4) out[j] = 255;
    } else {
      return;
    }
    ctx.putImageData(image, 0, 0);
  }

  function releaseHeld() {
    if (!ci) return;
    for (const k of held.keys) ci.sendKeyEvent(k, false);
    for (const b of held.buttons) ci.sendMouseButton(b, false);
    held.keys.clear();
    held.buttons.clear();
  }

  async function stop() {
    const old = ci;
    ci = null;
    if (!old) return;
    held.keys.clear();
    held.buttons.clear();
    try {
      await old.exit();
    } catch (e) {
      console.warn('emulator exit:', e);
    }
  }

  async function watchForEnd(mine, own, file) {
    while (mine === run) {
      await new Promise((r) => setTimeout(r, END_POLL_MS));
      if (mine !== run) return;
      let tree;
      try {
        tree = await own.fsTree();
      } catch {
        return; // the emulator went away
      }
      if (mine !== run) return;
      if ((tree.nodes || []).some((n) => n.name.toUpperCase() === END_FILE)) {
        // Only read once it is there: reading a missing file may never settle.
        const code = parseInt(new TextDecoder().decode(await own.fsReadFile(END_FILE)), 10);
        if (mine !== run) return;
        if (Number.isNaN(code)) continue; // caught before DOS wrote it
        page.exitCode = code;
        setState('ended', `${file} ended with exit code ${page.exitCode}. Restart runs it again.`);
        return;
      }
    }
  }

  async function start(name) {
    const mine = ++run;
    const program = PROGRAMS[name];
    await stop();
    Object.assign(page, {
      program: name, exitCode: null, error: null, startedAt: performance.now(), firstFrameAt: null, frames: 0,
    });
    picker.value = name;
    $('about').textContent = program.about;
    setState('loading', `starting ${program.file}...`);
    const starting = emulators.dosboxWorker([
      { dosboxConf: DOSBOX_CONF, jsdosConf: { version: '8' } },
      { path: program.file, contents: await fetchProgram(program.file) },
      { path: '_RUN.BAT', contents: new TextEncoder().encode(runBatch(program.file)) },
    ]);
    // A start that never answers must not block the next one.
    let timer;
    const own = await Promise.race([
      starting,
      new Promise((_, reject) => {
        timer = setTimeout(() => {
          starting.then((late) => late.exit()).catch(() => {});
          reject(new Error(`the emulator did not start within ${START_TIMEOUT_MS / 1000} s; Restart tries again`));
        }, START_TIMEOUT_MS);
      }),
    ]).finally(() => clearTimeout(timer));
    if (mine !== run) {
      own.exit().catch(() => {});
      return;
    }
    ci = own;
    own.events().onFrame((rgb, rgba) => {
      if (mine !== run) return;
      draw(own, rgb, rgba);
      page.frames++;
      if (page.firstFrameAt === null) {
        page.firstFrameAt = performance.now();
        const since = mine === 1
          ? `${(page.firstFrameAt / 1000).toFixed(2)} s after the page began to load`
          : `${((page.firstFrameAt - page.startedAt) / 1000).toFixed(2)} s after the start`;
        setState('running', `${program.file} is running (first frame ${since}). Click the screen to type into it.`);
      }
    });
    watchForEnd(mine, own, program.file);
  }

  // Starts are queued so that a restart never overlaps the previous start.
  function switchTo(name) {
    if (!PROGRAMS[name]) name = FIRST;
    if (location.hash !== `#${name}`) history.replaceState(null, '', `#${name}`);
    queue = queue.then(() => start(name)).catch((e) => {
      page.error = String(e && e.message || e);
      setState('failed', `could not start: ${page.error}`);
      console.error(e);
    });
    return queue;
  }

  picker.addEventListener('change', () => switchTo(picker.value));
  $('restart').addEventListener('click', () => switchTo(picker.value));
  window.addEventListener('hashchange', () => {
    const name = location.hash.slice(1);
    if (PROGRAMS[name] && name !== page.program) switchTo(name);
  });

  // ---- input: only while the canvas has focus
  const focused = () => document.activeElement === canvas;

  canvas.addEventListener('keydown', (e) => {
    const code = KEYS[e.code];
    if (code === undefined || !ci) return;
    // Tab leaves the canvas, so the page stays usable from the keyboard.
    if (e.code === 'Tab') return;
    e.preventDefault();
    if (e.repeat) return;
    held.keys.add(code);
    ci.sendKeyEvent(code, true);
  });
  canvas.addEventListener('keyup', (e) => {
    const code = KEYS[e.code];
    if (code === undefined || !ci) return;
    e.preventDefault();
    held.keys.delete(code);
    ci.sendKeyEvent(code, false);
  });

  function sendMotion(e) {
    const r = canvas.getBoundingClientRect();
    const fx = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width));
    const fy = Math.min(1, Math.max(0, (e.clientY - r.top) / r.height));
    ci.sendMouseMotion(fx, fy);
  }
  canvas.addEventListener('mousemove', (e) => {
    if (ci && focused()) sendMotion(e);
  });
  canvas.addEventListener('mousedown', (e) => {
    e.preventDefault(); // no text selection; focus is taken here instead
    canvas.focus();
    const button = BUTTONS[e.button];
    if (!ci || button === undefined) return;
    sendMotion(e);
    held.buttons.add(button);
    ci.sendMouseButton(button, true);
  });
  // Released anywhere: the program must not see a button stuck down.
  window.addEventListener('mouseup', (e) => {
    const button = BUTTONS[e.button];
    if (!ci || !held.buttons.has(button)) return;
    held.buttons.delete(button);
    ci.sendMouseButton(button, false);
  });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('blur', releaseHeld);

  const first = location.hash.slice(1);
  switchTo(PROGRAMS[first] ? first : FIRST);
})();
