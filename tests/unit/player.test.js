'use strict';
// web/player.mjs: a run's life from its start to its end on a fake
// emulator (the batch file's marks on C:, frames on demand), restarts that
// cancel the run before, pause, input, and starts that fail.

const { test } = require('node:test');
const assert = require('node:assert/strict');

const { createPlayer } = require('../../web/player.mjs');
const { START_FILE, END_FILE } = require('../../web/batch.mjs');

// An emulator as the `emulators` package's worker gives one: `mark(name,
// text)` puts a file on C:, `frame()` sends a frame; what the page sent
// is in `sent`.
function fakeEmulator() {
  const files = new Map();
  const frameListeners = [];
  const emu = {
    sent: [], exited: false, paused: false, init: null,
    mark(name, text = '') { files.set(name, text); },
    frame(width = 720, height = 400) {
      emu.size = [width, height];
      for (const fn of frameListeners) fn(new Uint8Array(width * height * 3), null);
    },
    size: [720, 400],
    width: () => emu.size[0],
    height: () => emu.size[1],
    events: () => ({ onFrame: (fn) => frameListeners.push(fn) }),
    fsTree: async () => {
      if (emu.exited) throw new Error('gone');
      return { name: '', nodes: [...files.keys()].map((name) => ({ name, size: 1, nodes: null })) };
    },
    fsReadFile: async (name) => new TextEncoder().encode(files.get(name)),
    pause() { emu.paused = true; },
    resume() { emu.paused = false; },
    async exit() { emu.exited = true; },
    sendKeyEvent(code, down) { emu.sent.push(['key', code, down]); },
    sendMouseButton(b, down) { emu.sent.push(['button', b, down]); },
    sendMouseMotion(x, y) { emu.sent.push(['motion', x, y]); },
  };
  return emu;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(check, what, ms = 2000) {
  const end = Date.now() + ms;
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(2);
  }
}

const PROGRAMS = { raster: { file: 'RASTER.COM' }, farewell: { file: 'FAREWELL.COM' } };
const TIMES = { startPollMs: 2, endPollMs: 2, startTimeoutMs: 200, clickMs: 5 };

// A player whose cores hand out fake emulators (`emulators`, in order of
// start); `startWith(init)` may replace how a start answers.
function setup(t, { startWith } = {}) {
  const emulators = [];
  const events = [];
  const start = async (init) => {
    if (startWith) return startWith(init, emulators);
    const emu = fakeEmulator();
    emu.init = init;
    emulators.push(emu);
    return emu;
  };
  const player = createPlayer({
    cores: { dosboxx: { name: 'DOSBox-X', start }, dosbox: { name: 'DOSBox', start } },
    programs: PROGRAMS,
    confOf: (core, cycles) => `${core} at ${cycles}`,
    fetchProgram: async (file) => new TextEncoder().encode(file),
    times: TIMES,
    onChange: (run, what) => events.push([run.id, what]),
  });
  t.after(() => player.stop());
  return { player, emulators, events };
}

// Starts `program` and brings it to running: the batch file's start mark
// and a first frame.
async function running(player, emulators, program = 'raster', cycles = 3000) {
  const { run, done } = player.start({ program, cycles, core: 'dosboxx' });
  await done;
  const emu = emulators.at(-1);
  emu.mark(START_FILE, `${run.file}\r\n`);
  emu.frame();
  await until(() => run.state === 'running', 'running');
  return { run, emu };
}

test('a run goes from loading through running to its end and exit code, then stops its emulator', async (t) => {
  const { player, emulators, events } = setup(t);
  const { run, done } = player.start({ program: 'farewell', cycles: 10000, core: 'dosbox' }, 'Why: ');
  assert.equal(run.state, 'loading');
  assert.equal(player.run, run);
  await done;
  const emu = emulators[0];
  // The emulator gets the configuration, the program and the batch file.
  assert.equal(emu.init[0].dosboxConf, 'dosbox at 10000');
  assert.deepEqual(emu.init.slice(1).map((f) => f.path), ['FAREWELL.COM', '_FRAMES.COM', '_RUN.BAT']);
  // A frame alone (DOS starting) is not the program running, nor the mark alone.
  emu.frame();
  await sleep(20);
  assert.equal(run.state, 'loading');
  assert.equal(player.usable(), false);
  emu.mark(START_FILE, 'FAREWELL.COM\r\n');
  await until(() => run.state === 'running', 'running');
  assert.ok(run.firstFrameAt !== null && run.startedProgramAt !== null);
  // DOS caught writing the end file: no end yet.
  emu.mark(END_FILE, '1');
  await sleep(20);
  assert.equal(run.state, 'running');
  // The end file: the emulator stops on the screen it has sent, at once.
  emu.mark(END_FILE, '7\r\n');
  await until(() => run.state === 'ended', 'ended');
  assert.equal(run.exitCode, 7);
  assert.equal(player.usable(), false, 'input after the end');
  await until(() => run.stoppedAt !== null, 'stopped');
  assert.ok(emu.exited);
  assert.deepEqual(events.map(([, what]) => what), ['loading', 'running', 'ended', 'stopped']);
  assert.equal(run.frames, 1);
});

test('a newer start cancels the run before it: its emulator stops and nothing of it comes through', async (t) => {
  const { player, emulators, events } = setup(t);
  const first = await running(player, emulators);
  // A restart at another speed, and a second start queued right behind it
  // before the first of them has started its emulator.
  const second = player.start({ program: 'raster', cycles: 30000, core: 'dosboxx' }, 'Restarted: ');
  const third = player.start({ program: 'farewell', cycles: 1000, core: 'dosboxx' });
  assert.equal(first.run.state, 'cancelled');
  assert.equal(second.run.state, 'cancelled');
  await third.done;
  assert.ok(first.emu.exited, 'the first emulator stopped');
  // The second run's start never reached an emulator, or its emulator is gone.
  assert.ok(emulators.slice(1, -1).every((e) => e.exited));
  const emu = emulators.at(-1);
  assert.equal(emu.init[0].dosboxConf, 'dosboxx at 1000');
  // The old emulators' frames and marks go nowhere.
  first.emu.mark(END_FILE, '0\r\n');
  first.emu.frame();
  await sleep(20);
  assert.equal(first.run.frames, 1);
  assert.equal(first.run.exitCode, null);
  assert.equal(player.run, third.run);
  assert.deepEqual(events.filter(([id]) => id === first.run.id).map(([, w]) => w), ['loading', 'running', 'cancelled']);
  assert.deepEqual(events.filter(([id]) => id === second.run.id).map(([, w]) => w), ['loading', 'cancelled']);
});

test('pause stops the emulator\'s loop and lets go of what is held; resume goes on', async (t) => {
  const { player, emulators } = setup(t);
  const { run, emu } = await running(player, emulators);
  assert.equal(player.key(341, true), true);
  player.button(0, true);
  assert.equal(player.pause('hidden'), true);
  assert.equal(emu.paused, true);
  assert.equal(run.pauseReason, 'hidden');
  assert.deepEqual(emu.sent.slice(-2), [['key', 341, false], ['button', 0, false]]);
  // Paused: no input, no second pause, and the end is not looked for.
  assert.equal(player.key(32, true), false);
  assert.equal(player.pause('button'), false);
  emu.mark(END_FILE, '0\r\n');
  await sleep(20);
  assert.equal(run.state, 'running');
  assert.equal(player.resume(), true);
  assert.equal(emu.paused, false);
  assert.equal(run.paused, false);
  await until(() => run.state === 'ended', 'ended after the resume');
});

test('input reaches the emulator only while the program runs; a release only for what is held', async (t) => {
  const { player, emulators } = setup(t);
  const { run, done } = player.start({ program: 'raster', cycles: 3000, core: 'dosboxx' });
  await done;
  const emu = emulators[0];
  assert.equal(player.key(32, true), false, 'a key while DOS starts');
  assert.equal(player.motion(0.5, 0.5), false);
  emu.mark(START_FILE, 'RASTER.COM\r\n');
  emu.frame();
  await until(() => run.state === 'running', 'running');
  assert.equal(player.key(32, false), false, 'a release of a key never pressed');
  player.key(32, true);
  assert.equal(player.holdsKey(32), true);
  player.key(32, false);
  player.motion(1.5, -0.2);
  player.click(1);
  await sleep(20);
  assert.deepEqual(emu.sent, [['key', 32, true], ['key', 32, false], ['motion', 1, 0], ['button', 1, true], ['button', 1, false]]);
});

test('a start that fails or never answers fails its run, and the next start plays', async (t) => {
  let answer = 'throw';
  const { player, emulators, events } = setup(t, {
    startWith: (init, emus) => {
      if (answer === 'throw') return Promise.reject(new Error('no core'));
      if (answer === 'never') return new Promise(() => {});
      const emu = fakeEmulator();
      emus.push(emu);
      return emu;
    },
  });
  const a = player.start({ program: 'raster', cycles: 3000, core: 'dosboxx' });
  await a.done;
  assert.equal(a.run.state, 'failed');
  assert.equal(a.run.error, 'no core');
  answer = 'never';
  const b = player.start({ program: 'raster', cycles: 3000, core: 'dosboxx' });
  await b.done;
  assert.match(b.run.error, /did not start within 0.2 s/);
  answer = 'play';
  await running(player, emulators);
  assert.deepEqual(events.map(([, w]) => w), ['loading', 'failed', 'loading', 'failed', 'loading', 'running']);
  assert.throws(() => player.start({ program: 'nothing', cycles: 3000, core: 'dosboxx' }), /no program nothing/);
});
