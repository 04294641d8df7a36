'use strict';
// Plays one program of the pack in DOSBox-X or DOSBox (the `emulators`
// package, in a worker) and draws its screen into the canvas. Keys and the
// mouse reach the program while the canvas has focus; on a touch screen a
// finger is the mouse and the keys under the screen stand in for a keyboard.
//
// The state of the page is on <body data-state>: loading, running, ended
// or failed (and data-paused while paused); window.dospack holds the
// details (program, core, cycles, exit code, time of the first frame).
//
// The link carries the settings: #program=raster&cycles=3000, and
// &core=dosbox for the smaller DOSBox core (which has no Ctrl-Break).
(() => {
  // The programs ({ name: { file, about } }, in the picker's order), the
  // speeds and the dosbox configuration of each core and speed come from
  // pack.js, which the page's build makes.
  const { programs: PROGRAMS, speeds: SPEEDS, defaultCycles: DEFAULT_CYCLES, dosboxConfs } = window.DOSPACK;
  const FIRST = Object.keys(PROGRAMS)[0];
  const dosboxConf = ({ core, cycles }) => dosboxConfs[`${core}/${cycles}`];

  // DOSBox-X raises INT 1Bh on Ctrl+Pause, as a PC's BIOS does, and spends
  // about 1 s on its BIOS logo before each start (no setting removes it);
  // the DOSBox core loads in a fifth of the bytes but has no Ctrl-Break.
  const CORES = {
    dosboxx: { name: 'DOSBox-X', start: (init) => emulators.dosboxXWorker(init) },
    dosbox: { name: 'DOSBox', start: (init) => emulators.dosboxWorker(init) },
  };
  const DEFAULT_CORE = 'dosboxx';

  // The emulator has no events for a program's start and end: the batch
  // file leaves a file just before it starts the program and one with the
  // exit code after it, which the page polls for. No redirection on an `if`
  // line: DOS opens the file even when the condition is false.
  const runBatch = (file) => [
    '@echo off', `echo ${file}>${START_FILE}`, file, 'if errorlevel 1 goto broke', `echo 0>${END_FILE}`, 'goto end',
    ':broke', `echo 255>${END_FILE}`, ':end', '',
  ].join('\r\n');
  const START_FILE = 'STARTED.TXT';
  const END_FILE = 'ENDED.TXT';
  const START_POLL_MS = 50;
  const END_POLL_MS = 250;
  const START_TIMEOUT_MS = 30000;
  // A program that polls the keyboard port can miss a shorter press.
  const MIN_HOLD_MS = 150;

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
  const PAUSE_KEY = 284;
  const CTRL_KEYS = [KEYS.ControlLeft, KEYS.ControlRight];
  // DOM buttons (0 left, 1 middle, 2 right) to the emulator's (0 left, 1 right, 2 middle).
  const BUTTONS = { 0: 0, 1: 2, 2: 1 };

  // Keys the browser keeps even while the canvas has focus: reload, full
  // screen, developer tools, zoom.
  const browserKeeps = (e) => ['F5', 'F11', 'F12'].includes(e.code) ||
    ((e.ctrlKey || e.metaKey) &&
      ['KeyR', 'Minus', 'Equal', 'Digit0', 'NumpadAdd', 'NumpadSubtract', 'Numpad0'].includes(e.code));

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const picker = $('program');
  const speed = $('speed');
  const statusLine = $('status');
  const pauseButton = $('pause');
  const shotButton = $('screenshot');
  const keysBar = $('keys');
  const keysToggle = $('keys-toggle');
  const player = $('player');
  const ctx = canvas.getContext('2d', { alpha: false });
  for (const [name, p] of Object.entries(PROGRAMS)) picker.add(new Option(`${name} (${p.file})`, name));

  for (const s of SPEEDS) {
    speed.add(new Option(`${s.cycles} cycles: about ${s.machine}`, String(s.cycles)));
  }

  const page = {
    program: null, core: null, cycles: null, state: 'loading', exitCode: null, error: null,
    startedAt: null, firstFrameAt: null, frames: 0, paused: false, pauseReason: null,
  };
  window.dospack = page;

  emulators.pathPrefix = new URL('emulators/', document.baseURI).href;

  let ci = null;           // the running emulator
  let run = 0;             // counts starts; callbacks of an older run drop out
  let queue = Promise.resolve();
  const held = { keys: new Set(), buttons: new Set() };
  const programBytes = {};

  // ---- settings in the link

  function readLink() {
    const hash = location.hash.slice(1);
    // A bare program name (#mousestat) is a link of an older page.
    const params = new URLSearchParams(PROGRAMS[hash] ? `program=${hash}` : hash);
    const cycles = Number(params.get('cycles'));
    return {
      program: PROGRAMS[params.get('program')] ? params.get('program') : FIRST,
      cycles: SPEEDS.some((s) => s.cycles === cycles) ? cycles : DEFAULT_CYCLES,
      core: CORES[params.get('core')] ? params.get('core') : DEFAULT_CORE,
    };
  }

  function writeLink({ program, cycles, core }) {
    const params = new URLSearchParams({ program, cycles: String(cycles) });
    if (core !== DEFAULT_CORE) params.set('core', core);
    const hash = `#${params}`;
    if (location.hash !== hash) history.replaceState(null, '', hash);
  }

  // ---- what the page says

  const touchScreen = () => navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;

  function setState(state, text) {
    page.state = state;
    document.body.dataset.state = state;
    statusLine.textContent = text;
    shotButton.disabled = page.firstFrameAt === null;
    pauseButton.disabled = state !== 'running';
  }

  function runningText() {
    const file = PROGRAMS[page.program].file;
    const since = page.firstSince ? `; first frame ${page.firstSince}` : '';
    const how = touchScreen()
      ? 'Drag on the screen to move the mouse, tap to click, and use the keys by it.'
      : 'Click the screen to type into it.';
    return `${file} is running on ${CORES[page.core].name} at ${page.cycles} cycles${since}. ${how}`;
  }

  // ---- the emulator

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
    for (const k of [...held.keys].reverse()) ci.sendKeyEvent(k, false);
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

  // Input waits for the program: DOSBox-X stops for good on a key that
  // comes while it is still starting DOS.
  async function watch(mine, own, file) {
    let started = false;
    while (mine === run) {
      await new Promise((r) => setTimeout(r, started ? END_POLL_MS : START_POLL_MS));
      if (mine !== run) return;
      if (page.paused) continue;
      let tree;
      try {
        tree = await own.fsTree();
      } catch {
        return; // the emulator went away
      }
      if (mine !== run) return;
      const names = new Set((tree.nodes || []).map((n) => n.name.toUpperCase()));
      if (!started && names.has(START_FILE)) {
        started = true;
        page.startedProgramAt = performance.now();
        showRunning();
      }
      if (names.has(END_FILE)) {
        // Only read once it is there: reading a missing file may never settle.
        const code = parseInt(new TextDecoder().decode(await own.fsReadFile(END_FILE)), 10);
        if (mine !== run) return;
        if (Number.isNaN(code)) continue; // caught before DOS wrote it
        page.exitCode = code;
        const how = code === 255 ? ' (Ctrl-Break)' : '';
        setState('ended', `${file} ended with exit code ${code}${how}. Restart runs it again.`);
        return;
      }
    }
  }

  // Running: the program has started and its screen is on the canvas.
  function showRunning() {
    if (page.state !== 'loading' || page.firstFrameAt === null || page.startedProgramAt === null) return;
    setState('running', runningText());
    if (document.hidden) pause('hidden');
  }

  async function start({ program: name, cycles, core }) {
    const mine = ++run;
    const program = PROGRAMS[name];
    await stop();
    Object.assign(page, {
      program: name, core, cycles, exitCode: null, error: null, startedAt: performance.now(),
      firstFrameAt: null, firstSince: null, startedProgramAt: null, frames: 0,
    });
    setPaused(false);
    picker.value = name;
    speed.value = String(cycles);
    $('about').textContent = program.about;
    setState('loading', `starting ${program.file} on ${CORES[core].name}...`);
    const starting = CORES[core].start([
      { dosboxConf: dosboxConf({ core, cycles }), jsdosConf: { version: '8' } },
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
        page.firstSince = mine === 1
          ? `${(page.firstFrameAt / 1000).toFixed(2)} s after the page began to load`
          : `${((page.firstFrameAt - page.startedAt) / 1000).toFixed(2)} s after the start`;
        showRunning();
      }
    });
    watch(mine, own, program.file);
  }

  // Starts are queued so that a restart never overlaps the previous start.
  function switchTo(settings) {
    writeLink(settings);
    queue = queue.then(() => start(settings)).catch((e) => {
      page.error = String(e && e.message || e);
      setState('failed', `could not start: ${page.error}`);
      console.error(e);
    });
    return queue;
  }

  const chosen = () => ({ program: picker.value, cycles: Number(speed.value), core: page.core || readLink().core });

  picker.addEventListener('change', () => switchTo(chosen()));
  speed.addEventListener('change', () => switchTo(chosen()));
  $('restart').addEventListener('click', () => switchTo(chosen()));
  window.addEventListener('hashchange', () => {
    const want = readLink();
    if (want.program !== page.program || want.cycles !== page.cycles || want.core !== page.core) switchTo(want);
  });

  // ---- pause

  function setPaused(paused, reason = null) {
    page.paused = paused;
    page.pauseReason = paused ? reason : null;
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
    pauseButton.setAttribute('aria-pressed', String(paused));
    if (paused) document.body.dataset.paused = reason;
    else delete document.body.dataset.paused;
  }

  // The emulator's worker stops its loop: no frames, and the emulated
  // clock stands still until resume.
  function pause(reason) {
    if (!ci || page.paused || page.state !== 'running') return;
    releaseHeld();
    ci.pause();
    setPaused(true, reason);
    statusLine.textContent = reason === 'hidden'
      ? `${PROGRAMS[page.program].file} paused by itself while the page was hidden. Resume goes on.`
      : `${PROGRAMS[page.program].file} is paused. Resume goes on.`;
  }

  function resume() {
    if (!ci || !page.paused) return;
    ci.resume();
    setPaused(false);
    statusLine.textContent = runningText();
  }

  pauseButton.addEventListener('click', () => (page.paused ? resume() : pause('button')));
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) pause('hidden');
  });

  // ---- screenshot: the canvas holds the frame at the emulator's own size

  shotButton.addEventListener('click', () => {
    if (page.firstFrameAt === null) return;
    canvas.toBlob((blob) => {
      if (!blob) return;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = `${page.program}-${page.cycles}.png`;
      document.body.append(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 10000);
    }, 'image/png');
  });

  // ---- fullscreen: the player (screen and keys) fills the display

  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement;
  $('fullscreen').addEventListener('click', async () => {
    try {
      if (fullscreenElement()) {
        await (document.exitFullscreen || document.webkitExitFullscreen).call(document);
      } else {
        await (player.requestFullscreen || player.webkitRequestFullscreen).call(player, { navigationUI: 'hide' });
        // Esc then goes to the program; holding it leaves fullscreen.
        await navigator.keyboard?.lock?.(['Escape']).catch(() => {});
      }
    } catch (e) {
      console.warn('fullscreen:', e);
    }
    canvas.focus({ preventScroll: true });
  });

  const usable = () => ci && !page.paused && page.state === 'running';

  document.addEventListener('fullscreenchange', () => {
    if (!fullscreenElement()) navigator.keyboard?.unlock?.();
  });

  // ---- keys on screen: shown at once on touch and narrow screens

  const narrow = matchMedia('(max-width: 700px)');
  let keysChosen = false;
  function showKeys(shown) {
    keysBar.hidden = !shown;
    keysToggle.setAttribute('aria-pressed', String(shown));
  }
  showKeys(touchScreen() || narrow.matches);
  narrow.addEventListener('change', () => {
    if (!keysChosen) showKeys(touchScreen() || narrow.matches);
  });
  keysToggle.addEventListener('click', () => {
    keysChosen = true;
    showKeys(keysBar.hidden);
  });

  const sendKey = (code, down) => {
    if (down ? !usable() : !(ci && held.keys.has(code))) return;
    if (down) held.keys.add(code);
    else held.keys.delete(code);
    ci.sendKeyEvent(code, down);
  };

  // Each button holds its keys in order from the press and lets go of them
  // in reverse, at least MIN_HOLD_MS later: Ctrl-Break is Ctrl held with
  // Pause, as on the keyboard.
  for (const button of keysBar.querySelectorAll('button[data-keys]')) {
    const codes = button.dataset.keys.split(' ').map(Number);
    let downAt = null;
    const press = () => {
      if (downAt !== null) return;
      if (codes.includes(PAUSE_KEY) && page.core === 'dosbox' && usable()) {
        statusLine.textContent = `${runningText()} The DOSBox core has no Ctrl-Break: DOSBox-X has (the link without core=dosbox).`;
      }
      downAt = performance.now();
      button.classList.add('down');
      for (const c of codes) sendKey(c, true);
    };
    const release = () => {
      if (downAt === null) return;
      const wait = Math.max(0, MIN_HOLD_MS - (performance.now() - downAt));
      downAt = null;
      setTimeout(() => {
        button.classList.remove('down');
        for (const c of [...codes].reverse()) sendKey(c, false);
      }, wait);
    };
    button.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault(); // the canvas keeps the focus
      button.setPointerCapture(e.pointerId);
      press();
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('lostpointercapture', release);
    // From the keyboard (Enter or Space on the focused button): one press.
    button.addEventListener('click', (e) => {
      if (e.detail !== 0) return;
      press();
      release();
    });
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // ---- the keyboard: only while the canvas has focus

  const focused = () => document.activeElement === canvas;

  canvas.addEventListener('keydown', (e) => {
    if (!ci || browserKeeps(e)) return;
    // Tab leaves the canvas, so the page stays usable from the keyboard.
    if (e.code === 'Tab') return;
    // Pause alone halts a PC until the next key and can stop the emulator
    // altogether; it goes on only with Ctrl, as Ctrl-Break.
    const code = e.code === 'Pause'
      ? (CTRL_KEYS.some((k) => held.keys.has(k)) ? PAUSE_KEY : undefined)
      : KEYS[e.code];
    if (code === undefined) return;
    e.preventDefault();
    if (e.repeat || held.keys.has(code)) return;
    sendKey(code, true);
  });
  canvas.addEventListener('keyup', (e) => {
    const code = e.code === 'Pause' ? PAUSE_KEY : KEYS[e.code];
    if (code === undefined || !ci || !held.keys.has(code)) return;
    e.preventDefault();
    sendKey(code, false);
  });

  // ---- the mouse, and a finger as the mouse

  // The fraction of the picture under a point: the canvas box is the
  // picture (4:3, see style.css).
  function sendMotion(e) {
    const r = canvas.getBoundingClientRect();
    const fx = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width));
    const fy = Math.min(1, Math.max(0, (e.clientY - r.top) / r.height));
    ci.sendMouseMotion(fx, fy);
  }
  const fromTouch = (e) => e.sourceCapabilities && e.sourceCapabilities.firesTouchEvents;

  canvas.addEventListener('mousemove', (e) => {
    if (usable() && focused() && !fromTouch(e)) sendMotion(e);
  });
  canvas.addEventListener('mousedown', (e) => {
    if (fromTouch(e)) return;
    e.preventDefault(); // no text selection; focus is taken here instead
    canvas.focus();
    const button = BUTTONS[e.button];
    if (!usable() || button === undefined) return;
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

  // A finger (or pen) moves the DOS mouse to the cell under it while it
  // drags; a short touch that stays in place is a left click.
  const TAP_MS = 350;
  const TAP_PX = 12;
  const touches = new Map();
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse') return;
    e.preventDefault();
    canvas.focus({ preventScroll: true });
    canvas.setPointerCapture(e.pointerId);
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY, at: performance.now(), moved: false });
    if (usable()) sendMotion(e);
  });
  canvas.addEventListener('pointermove', (e) => {
    const t = touches.get(e.pointerId);
    if (!t) return;
    if (Math.hypot(e.clientX - t.x, e.clientY - t.y) > TAP_PX) t.moved = true;
    if (usable()) sendMotion(e);
  });
  const touchEnd = (e) => {
    const t = touches.get(e.pointerId);
    if (!t) return;
    touches.delete(e.pointerId);
    if (e.type !== 'pointerup' || t.moved || performance.now() - t.at > TAP_MS || !usable()) return;
    const own = ci;
    own.sendMouseButton(0, true);
    setTimeout(() => own.sendMouseButton(0, false), MIN_HOLD_MS);
  };
  canvas.addEventListener('pointerup', touchEnd);
  canvas.addEventListener('pointercancel', touchEnd);
  // No scrolling, zooming or emulated mouse from a touch on the screen.
  canvas.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('blur', releaseHeld);

  switchTo(readLink());
})();
