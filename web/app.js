'use strict';
// Plays one program of the pack in DOSBox-X or DOSBox (the `emulators`
// package, in a worker) and draws its screen into the canvas: the page's
// wiring. The logic is in the modules it loads before it: batch.js (the
// batch file and the exit code), link.js (the settings in the link),
// keymap.js (the keyboard), touch.js (a finger as the mouse), view.js (the
// screen's scaling and pixels, the screenshot's size, the text view's
// characters and news) and the emulator layer's key codes (lib/keys.js)
// and screen-text decoder (lib/screen.js).
//
// The state of the page is on <body data-state>: loading, running, ended
// or failed (and data-paused while paused); window.dospack holds the
// details (program, core, cycles, exit code, the times of the first frame
// and of the emulator's stop after the end).
(() => {
  const { batch, link, keymap, touch, view } = window.dospackWeb;
  const { MOUSE, mouseButton } = window.dosKeys;
  const { makeFont, decodeText } = window.dosScreen;
  // The programs ({ name: { file, about } }, in the picker's order), the
  // speeds, the dosbox configuration of each core and speed, and the
  // emulator's text font come from pack.js, which the page's build makes.
  const { programs: PROGRAMS, speeds: SPEEDS, defaultCycles, dosboxConfs, glyphs } = window.DOSPACK;
  const FONT = makeFont(view.unpackGlyphs(glyphs));

  // DOSBox-X raises INT 1Bh on Ctrl+Pause, as a PC's BIOS does, and spends
  // about 1 s on its BIOS logo before each start (no setting removes it);
  // the DOSBox core loads in a fifth of the bytes but has no Ctrl-Break.
  const CORES = {
    dosboxx: { name: 'DOSBox-X', start: (init) => emulators.dosboxXWorker(init) },
    dosbox: { name: 'DOSBox', start: (init) => emulators.dosboxWorker(init) },
  };
  const CHOICES = {
    programs: Object.keys(PROGRAMS), cycles: SPEEDS.map((s) => s.cycles), cores: Object.keys(CORES),
    defaultCycles, defaultCore: 'dosboxx',
  };
  const START_POLL_MS = 50;
  const END_POLL_MS = 250;
  const START_TIMEOUT_MS = 30000;
  // A program that polls the keyboard port can miss a shorter press.
  const MIN_HOLD_MS = 150;
  // The text view reads the screen at most this often.
  const TEXT_MS = 300;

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
  const ended = $('ended');
  const ctx = canvas.getContext('2d', { alpha: false });
  for (const [name, p] of Object.entries(PROGRAMS)) picker.add(new Option(`${name} (${p.file})`, name));
  for (const s of SPEEDS) speed.add(new Option(`${s.cycles} cycles: ${s.machine}`, String(s.cycles)));

  const page = {
    program: null, core: null, cycles: null, state: 'loading', exitCode: null, error: null,
    startedAt: null, firstFrameAt: null, frames: 0, paused: false, pauseReason: null, stoppedAt: null,
  };
  window.dospack = page;

  emulators.pathPrefix = new URL('emulators/', document.baseURI).href;

  let ci = null;           // the running emulator
  let run = 0;             // counts starts; callbacks of an older run drop out
  let queue = Promise.resolve();
  const held = { keys: new Set(), buttons: new Set() };
  const programBytes = {};
  let frame = null;        // the last frame: { rgb, width, height }

  // ---- what the page says

  const touchScreen = () => navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  document.body.dataset.input = touchScreen() ? 'touch' : 'desk';
  const fileOf = () => PROGRAMS[page.program].file;

  function setState(state, text) {
    page.state = state;
    document.body.dataset.state = state;
    statusLine.textContent = text;
    shotButton.disabled = page.firstFrameAt === null;
    pauseButton.disabled = state !== 'running';
    ended.hidden = state !== 'ended';
  }

  function runningText() {
    const since = page.firstSince ? `; first frame ${page.firstSince}` : '';
    return `${page.why}${fileOf()} is running on ${CORES[page.core].name} at ${page.cycles} cycles${since}.`;
  }

  // ---- the emulator

  // A fresh copy every time: the emulator hands the buffer over to its
  // worker, which leaves it empty here.
  async function fetchProgram(file) {
    if (!programBytes[file]) {
      const res = await fetch(Object.values(PROGRAMS).find((p) => p.file === file).url);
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
      fitScaling();
    }
    if (!image || image.width !== w || image.height !== h) image = ctx.createImageData(w, h);
    const shown = view.fillImage(image.data, { rgb, rgba, width: w, height: h });
    if (!shown) return;
    frame = shown;
    ctx.putImageData(image, 0, 0);
    textNews();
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
  async function watch(mine, own) {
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
      if (!started && names.has(batch.START_FILE)) {
        started = true;
        page.startedProgramAt = performance.now();
        showRunning();
      }
      if (names.has(batch.END_FILE)) {
        // Only read once it is there: reading a missing file may never settle.
        const code = batch.exitCodeOf(await own.fsReadFile(batch.END_FILE));
        if (mine !== run) return;
        if (code === null) continue; // caught before DOS wrote it all
        showEnded(mine, code);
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

  // Ended: a notice in the player (so that it shows in fullscreen too)
  // says so over the program's last screen; the emulator stops once it has
  // drawn a frame since, which holds all the program wrote, or after
  // END_DRAW_MS.
  const END_DRAW_MS = 1000;
  let onNextFrame = null;
  async function showEnded(mine, code) {
    page.exitCode = code;
    const text = `${fileOf()} ended with ${batch.exitCodeText(code)}.`;
    $('ended-text').textContent = text;
    setState('ended', `${text} Run again (or Restart) runs it once more.`);
    await new Promise((resolve) => {
      onNextFrame = resolve;
      setTimeout(resolve, END_DRAW_MS);
    });
    onNextFrame = null;
    if (mine !== run) return;
    textNews(true);
    await stop();
    page.stoppedAt = performance.now();
  }

  async function start({ program: name, cycles, core }, why = '') {
    const mine = ++run;
    const program = PROGRAMS[name];
    await stop();
    Object.assign(page, {
      program: name, core, cycles, why, exitCode: null, error: null, startedAt: performance.now(),
      firstFrameAt: null, firstSince: null, startedProgramAt: null, frames: 0, stoppedAt: null,
    });
    setPaused(false);
    picker.value = name;
    speed.value = String(cycles);
    $('about').textContent = program.about;
    setState('loading', `${why}starting ${program.file} on ${CORES[core].name} at ${cycles} cycles...`);
    const starting = CORES[core].start([
      { dosboxConf: dosboxConfs[`${core}/${cycles}`], jsdosConf: { version: '8' } },
      { path: program.file, contents: await fetchProgram(program.file) },
      { path: '_RUN.BAT', contents: new TextEncoder().encode(batch.runBatch(program.file)) },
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
      onNextFrame?.();
      if (page.firstFrameAt === null) {
        page.firstFrameAt = performance.now();
        page.firstSince = mine === 1
          ? `${(page.firstFrameAt / 1000).toFixed(2)} s after the page began to load`
          : `${((page.firstFrameAt - page.startedAt) / 1000).toFixed(2)} s after the start`;
        showRunning();
      }
    });
    watch(mine, own);
  }

  // Starts are queued so that a restart never overlaps the previous start.
  function switchTo(settings, why) {
    const hash = link.linkHash(settings, CHOICES);
    if (location.hash !== hash) history.replaceState(null, '', hash);
    queue = queue.then(() => start(settings, why)).catch((e) => {
      page.error = String(e && e.message || e);
      setState('failed', `could not start: ${page.error}`);
      console.error(e);
    });
    return queue;
  }

  const chosen = () => ({ program: picker.value, cycles: Number(speed.value), core: page.core || readLink().core });
  const readLink = () => link.readLink(location.hash, CHOICES);
  const again = () => {
    switchTo(chosen());
    canvas.focus({ preventScroll: true });
  };

  picker.addEventListener('change', () => switchTo(chosen()));
  speed.addEventListener('change', () => switchTo(chosen(), 'Restarted at the new speed: '));
  $('restart').addEventListener('click', again);
  $('run-again').addEventListener('click', again);
  window.addEventListener('hashchange', () => {
    const want = readLink();
    if (want.program !== page.program || want.cycles !== page.cycles || want.core !== page.core) switchTo(want);
  });

  // ---- pause

  function setPaused(paused, reason = null) {
    page.paused = paused;
    page.pauseReason = paused ? reason : null;
    pauseButton.setAttribute('aria-pressed', String(paused));
    const [pauseLabel, resumeLabel] = pauseButton.children;
    pauseLabel.setAttribute('aria-hidden', String(paused));
    resumeLabel.setAttribute('aria-hidden', String(!paused));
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
      ? `${fileOf()} paused by itself while the page was hidden. Resume goes on.`
      : `${fileOf()} is paused. Resume goes on.`;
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

  // ---- the screen's scaling: crisp where every pixel of the picture has
  // device pixels of its own, smooth where the box is smaller

  function fitScaling() {
    const r = canvas.getBoundingClientRect();
    if (!r.width) return;
    const sharp = view.crisp({
      boxWidth: r.width, boxHeight: r.height, dpr: devicePixelRatio || 1, width: canvas.width, height: canvas.height,
    });
    canvas.classList.toggle('smooth', !sharp);
  }
  new ResizeObserver(fitScaling).observe(canvas);
  // The density changes with the browser's zoom and between displays.
  const watchDensity = () => matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
    .addEventListener('change', () => { fitScaling(); watchDensity(); }, { once: true });
  watchDensity();

  // ---- screenshot: the screen as it shows, at 4:3

  shotButton.addEventListener('click', () => {
    if (page.firstFrameAt === null) return;
    const size = view.shotSize(canvas.width);
    const shot = document.createElement('canvas');
    Object.assign(shot, size);
    const g = shot.getContext('2d', { alpha: false });
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'high';
    g.drawImage(canvas, 0, 0, size.width, size.height);
    shot.toBlob((blob) => {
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

  // ---- fullscreen: the player (screen and keys) fills the display, with
  // a button of its own to leave (Esc goes to the program)

  const fullscreenElement = () => document.fullscreenElement || document.webkitFullscreenElement;
  const leaveFullscreen = () => (document.exitFullscreen || document.webkitExitFullscreen).call(document);
  $('fullscreen').addEventListener('click', async () => {
    try {
      if (fullscreenElement()) {
        await leaveFullscreen();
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
  $('exit-fullscreen').addEventListener('click', () => {
    if (fullscreenElement()) leaveFullscreen().catch((e) => console.warn('fullscreen:', e));
  });

  const usable = () => ci && !page.paused && page.state === 'running';

  document.addEventListener('fullscreenchange', () => {
    if (!fullscreenElement()) navigator.keyboard?.unlock?.();
  });

  // ---- the text view: the screen's text, to read, copy and hear

  const textView = $('text-view');
  const textToggle = $('text-toggle');
  const textPre = $('screen-text');
  const said = $('screen-said');
  let shownRows = null;
  let textTimer = null;
  let textAt = 0;

  // The rows of text of the last frame, or null in a graphics mode.
  function frameRows() {
    if (!frame) return null;
    try {
      return view.screenRows(decodeText(frame, FONT));
    } catch {
      return null;
    }
  }

  function showText() {
    textTimer = null;
    textAt = performance.now();
    const rows = frameRows();
    if (!rows) {
      if (shownRows !== null || !textPre.textContent) textPre.textContent = '(a graphics screen: no text)';
      shownRows = null;
      return;
    }
    const news = view.changedRows(shownRows, rows);
    const text = rows.join('\n').replace(/\n+$/, '');
    if (textPre.textContent !== text) textPre.textContent = text;
    if (news.length) said.textContent = news.join('\n');
    shownRows = rows;
  }

  // At most every TEXT_MS, and only while the view is open; `now` for the
  // last screen of a program.
  function textNews(now = false) {
    if (textView.hidden) return;
    if (now) {
      clearTimeout(textTimer);
      showText();
    } else if (textTimer === null) {
      textTimer = setTimeout(showText, Math.max(0, TEXT_MS - (performance.now() - textAt)));
    }
  }

  textToggle.addEventListener('click', () => {
    textView.hidden = !textView.hidden;
    textToggle.setAttribute('aria-pressed', String(!textView.hidden));
    shownRows = null;
    textNews(true);
  });
  $('copy-text').addEventListener('click', async () => {
    showText();
    try {
      await navigator.clipboard.writeText(textPre.textContent);
      $('copy-said').textContent = 'copied';
    } catch {
      getSelection().selectAllChildren(textPre);
      $('copy-said').textContent = 'selected: copy it with the keyboard or the menu';
    }
    setTimeout(() => { $('copy-said').textContent = ''; }, 3000);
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
      if (codes.includes(keymap.PAUSE) && page.core === 'dosbox' && usable()) {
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
    if (!ci) return;
    const code = keymap.keyFor(e, keymap.CTRL.some((k) => held.keys.has(k)));
    if (code === undefined) return;
    e.preventDefault();
    if (e.repeat || held.keys.has(code)) return;
    sendKey(code, true);
  });
  canvas.addEventListener('keyup', (e) => {
    // a Pause let go after its Ctrl still goes up
    const code = keymap.keyFor(e, true);
    if (code === undefined || !ci || !held.keys.has(code)) return;
    e.preventDefault();
    sendKey(code, false);
  });

  // ---- the mouse, and a finger as the mouse

  // The fraction of the picture under a point: the canvas box is the
  // picture (4:3, see style.css).
  function sendMotion(x, y) {
    const r = canvas.getBoundingClientRect();
    const fx = Math.min(1, Math.max(0, (x - r.left) / r.width));
    const fy = Math.min(1, Math.max(0, (y - r.top) / r.height));
    ci.sendMouseMotion(fx, fy);
  }
  const fromTouch = (e) => e.sourceCapabilities && e.sourceCapabilities.firesTouchEvents;

  canvas.addEventListener('mousemove', (e) => {
    if (usable() && focused() && !fromTouch(e)) sendMotion(e.clientX, e.clientY);
  });
  canvas.addEventListener('mousedown', (e) => {
    if (fromTouch(e)) return;
    e.preventDefault(); // no text selection; focus is taken here instead
    canvas.focus();
    const button = mouseButton(e.button);
    if (!usable() || button === undefined) return;
    sendMotion(e.clientX, e.clientY);
    held.buttons.add(button);
    ci.sendMouseButton(button, true);
  });
  // Released anywhere: the program must not see a button stuck down.
  window.addEventListener('mouseup', (e) => {
    const button = mouseButton(e.button);
    if (!ci || !held.buttons.has(button)) return;
    held.buttons.delete(button);
    ci.sendMouseButton(button, false);
  });

  // A finger (or pen): the gestures of touch.js.
  const gestures = touch.createGestures();
  const TOUCH_BUTTONS = { left: MOUSE.LEFT, right: MOUSE.RIGHT };
  function act(actions) {
    for (const a of actions) {
      const own = ci;
      if (!own) return;
      const b = TOUCH_BUTTONS[a.click || a.press || a.release];
      if (a.release) {
        // let go whatever the state, as a mouse button is
        if (held.buttons.delete(b)) own.sendMouseButton(b, false);
      } else if (!usable()) {
        return;
      } else if (a.move) {
        sendMotion(...a.move);
      } else if (a.click) {
        own.sendMouseButton(b, true);
        setTimeout(() => own.sendMouseButton(b, false), MIN_HOLD_MS);
      } else if (a.press) {
        held.buttons.add(b);
        own.sendMouseButton(b, true);
      }
    }
  }
  canvas.addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'mouse') return;
    e.preventDefault();
    canvas.focus({ preventScroll: true });
    canvas.setPointerCapture(e.pointerId);
    act(gestures.down(e.pointerId, e.clientX, e.clientY, performance.now()));
    setTimeout(() => act(gestures.timer(performance.now())), gestures.longMs);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerType !== 'mouse') act(gestures.move(e.pointerId, e.clientX, e.clientY));
  });
  canvas.addEventListener('pointerup', (e) => act(gestures.up(e.pointerId, performance.now())));
  canvas.addEventListener('pointercancel', (e) => act(gestures.up(e.pointerId, performance.now(), true)));
  // No scrolling, zooming or emulated mouse from a touch on the screen.
  canvas.addEventListener('touchstart', (e) => e.preventDefault(), { passive: false });
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('blur', releaseHeld);

  switchTo(readLink());
})();
