'use strict';
// The shipped floppy image booted on real BIOS code, as FIRMWARE says
// (qemu or bochs; ctest runs this file once for each): its loader's menu
// (loader/DOSPACK.ASM) comes up, runs the program chosen, and comes back
// after it with the way it ended and its exit code, the machine as the
// menu needs it. The loader writes a line on the byte channel for each
// start ("@@RUN NAME.COM") and each menu ("@@MENU mode=MM mask=PP
// dac0=RRGGBB: the result line"), the state read back from the machine.
//
// DIST_DIR: where scripts/dist.sh wrote dospack.img (ctest: build/dist).
//
// What Bochs cannot show (see firmware.test.js and bochs.js): mousestat's
// Esc, which its keyboard controller hands to a program polling port 60h
// before the BIOS sees it, and Ctrl-Break, which its rfb display does not
// pass on. Those runs are QEMU's; the rest run on both.

const assert = require('node:assert/strict');
const { test } = require('node:test');
const fs = require('fs');
const path = require('path');
const h = require('../../emulator');
const c = require('./checks');
const { DIST, IMAGE } = require('../dist/release');

const which = process.env.FIRMWARE || 'qemu';
if (!['qemu', 'bochs'].includes(which)) throw new Error(`FIRMWARE: unknown emulator ${which}; use qemu or bochs`);
const driver = require(`./${which}`);
const onQemu = which === 'qemu';
const imagePath = path.join(DIST, IMAGE);
const absent = driver.missing()
  || (fs.existsSync(imagePath) ? null : `${imagePath} is missing (scripts/dist.sh makes it)`);
const escSkip = onQemu ? false : 'Bochs: mousestat polls port 60h, which on Bochs takes the Esc before the BIOS sees it';
const breakSkip = onQemu ? false : 'Bochs: no Ctrl-Break comes through its rfb display (see bochs.js)';

// The programs by DOS name, each with its menu key (1 on, in the
// catalogue's order).
const PROGRAMS = h.programs().map((p, i) => ({ ...p, key: String(i + 1) }));
const program = (dos) => PROGRAMS.find((p) => p.dos === dos);
// The menu's state: text mode 03h, the interrupt mask the BIOS left,
// colour register 0 black.
const MENU_STATE = /^mode=03 mask=([0-9A-F]{2}) dac0=000000$/;

function bootTest(name, skip, fn) {
  if (typeof skip === 'function') [skip, fn] = [false, skip];
  test(`${name} [${driver.NAME}]`, { timeout: 120000, skip: absent || skip }, fn);
}

// One boot of the shipped image. menu() waits for the next menu line and
// gives { state, result }; started(dos) waits for that program's start.
// At the end the floppy must hold the bytes it was booted with.
async function boot(fn, { harddisk = false } = {}) {
  const image = fs.readFileSync(imagePath);
  const m = await driver.start(image, { label: `${driver.NAME} ${IMAGE}`, harddisk });
  let read = 0;   // how far the byte channel has been taken
  const nextLine = async (what, timeout = 20000) => {
    const until = Date.now() + timeout;
    for (;;) {
      const out = m.output();
      const nl = out.indexOf(10, read);
      if (nl >= 0) {
        const line = out.subarray(read, nl).toString('latin1');
        read = nl + 1;
        if (line.startsWith('@@')) return line;
        continue;
      }
      m.checkAlive();
      if (Date.now() > until) {
        throw new Error(`${m.label}: no sign of ${what} within ${timeout} ms; byte channel: ${JSON.stringify(out.toString('latin1').slice(-500))}`);
      }
      await h.sleep(20);
    }
  };
  const s = {
    m,
    async menu() {
      const line = await nextLine('the menu');
      const found = /^@@MENU (.*?): (.*)$/.exec(line);
      assert.ok(found, `expected the menu, the byte channel said ${JSON.stringify(line)}`);
      return { state: found[1], result: found[2] };
    },
    async started(dos) {
      const line = await nextLine(`${dos} to start`);
      assert.equal(line, `@@RUN ${dos}`, `expected ${dos} to start`);
    },
    async choose(dos) {
      await m.key(program(dos).key);
      await s.started(dos);
    },
  };
  try {
    await fn(s);
    assert.ok(fs.readFileSync(path.join(m.dir, 'floppy.img')).equals(image), 'the floppy changed: the loader wrote to it');
  } finally {
    await m.close();
  }
}

// Polls the live screen (QEMU) until pred(rows, bda) holds.
async function waitFor(m, pred, what, timeout = 10000) {
  const until = Date.now() + timeout;
  for (;;) {
    const rows = await m.screenRows();
    const bda = await m.memory(0x400, 256);
    if (rows && bda && pred(rows, bda)) return;
    if (Date.now() > until) throw new Error(`${what} did not show within ${timeout} ms; the screen:\n${(rows || []).slice(0, 6).join('\n')}`);
    await h.sleep(50);
  }
}

const ended = (dos, code, how = 'INT 21h AH=4Ch', extra = '') => `${dos} ended with exit code ${code} (${how})${extra}.`;

bootTest('the menu lists every program with its about line and how it ends, in the state it needs', async () => {
  await boot(async (s) => {
    const first = await s.menu();
    assert.match(first.state, MENU_STATE);
    assert.equal(first.result, '', 'a result before any program ran');
    if (!onQemu) return;
    const text = (await s.m.screenRows()).map((r) => r.trimEnd()).join('\n');
    for (const p of PROGRAMS) {
      const ends = p.ends === 'any' ? 'any key ends it' : `${p.ends} ends it`;
      assert.match(text, new RegExp(`^ ${p.key}  ${p.dos.replace('.', '\\.')} +${ends}$`, 'm'), `the menu's entry of ${p.dos}`);
      const words = p.about.replace('×', 'x').split(' ');
      assert.ok(text.replace(/\n +/g, ' ').includes(words.join(' ')), `the menu does not show the about line of ${p.dos}:\n${text}`);
    }
  });
});

// Each program ended by a key that is also a menu choice: the key stays in
// the buffer (the programs leave it there), and the menu takes the next
// key pressed after it, not that one.
bootTest('raster and farewell in turn, each ended by a key that is also a menu choice; the menu takes the next key, not that one', async () => {
  await boot(async (s) => {
    const { state } = await s.menu();
    await s.choose('RASTER.COM');
    await s.m.key(program('FAREWELL.COM').key);
    let menu = await s.menu();
    assert.equal(menu.state, state, 'the menu\'s state after raster');
    assert.equal(menu.result, ended('RASTER.COM', 0));
    await s.choose('FAREWELL.COM');
    await s.m.key(program('RASTER.COM').key);
    menu = await s.menu();
    assert.equal(menu.state, state, 'the menu\'s state after farewell');
    assert.equal(menu.result, ended('FAREWELL.COM', 0));
    await s.choose('RASTER.COM');
    await s.m.key('spc');
    assert.equal((await s.menu()).result, ended('RASTER.COM', 0));
  });
});

// A key held down comes again and again, as the window of an emulator
// sends it while the host repeats it (QEMU's keyboard repeats nothing by
// itself): the menu waits until the keyboard has been quiet, so neither
// the key nor its repeats start a program. On Bochs here the guest's clock
// runs apart from the host's (clock: sync=none), so host-time repeats mean
// nothing to it.
bootTest('a choice key held down to end raster: neither it nor its repeats start a program', onQemu ? false : 'Bochs: its clock here runs apart from the host\'s', async () => {
  await boot(async (s) => {
    await s.menu();
    await s.choose('RASTER.COM');
    const key = program('FAREWELL.COM').key;
    for (let i = 0; i < 10; i++) {
      await s.m.keyDown(key);
      await h.sleep(80);
    }
    await s.m.keyUp(key);
    assert.equal((await s.menu()).result, ended('RASTER.COM', 0));
    await s.choose('RASTER.COM');
    await s.m.key('spc');
    assert.equal((await s.menu()).result, ended('RASTER.COM', 0));
  });
});

// A USB stick written with the image boots as a floppy or, on many PCs, as
// a hard disk, whose geometry the BIOS makes up: the loader reads by the
// BIOS's, not the BPB's.
bootTest('booted as a hard disk (a USB stick): the menu, and farewell read from the disk and run', onQemu ? false : 'Bochs: its driver here boots floppies only', async () => {
  await boot(async (s) => {
    await s.menu();
    await s.choose('FAREWELL.COM');
    await s.m.key('spc');
    assert.equal((await s.menu()).result, ended('FAREWELL.COM', 0));
  }, { harddisk: true });
});

bootTest('mousestat ended by Esc, then the menu again', escSkip, async () => {
  await boot(async (s) => {
    const { state } = await s.menu();
    await s.choose('MOUSESTA.COM');
    await waitFor(s.m, (rows) => rows[1].startsWith(c.MOUSE_ROW2), 'mousestat\'s screen');
    await s.m.key('esc');
    const menu = await s.menu();
    assert.equal(menu.state, state);
    assert.equal(menu.result, ended('MOUSESTA.COM', 0));
  });
});

// Ctrl-Break once each program has hooked it (its screen shows): exit code
// 255 and the note of the break; raster leaves the interrupt mask at 00h
// and farewell, broken while it draws, mode 13h: the menu comes back in its
// own state, its vectors as at the first menu, the BIOS ticks going on.
bootTest('Ctrl-Break in each program: exit code 255, and the menu back with its mask, mode, colour 0 and vectors', breakSkip, async () => {
  await boot(async (s) => {
    const { state } = await s.menu();
    const vectors = await s.m.memory(0, 1024);
    const runs = [
      ['RASTER.COM', (rows) => rows.some((r) => r.includes(c.RASTER_PROMPT.trim()))],
      ['MOUSESTA.COM', (rows) => rows[1].startsWith(c.MOUSE_ROW2)],
      ['FAREWELL.COM', (rows, bda) => bda[0x49] === 0x13],
    ];
    for (const [dos, ready] of runs) {
      await s.choose(dos);
      await waitFor(s.m, ready, `${dos}'s screen`);
      await s.m.ctrlBreak();
      const menu = await s.menu();
      assert.equal(menu.result, ended(dos, 255, 'INT 21h AH=4Ch', ', after a Ctrl-Break'));
      assert.equal(menu.state, state, `the menu's state after ${dos}`);
      assert.ok((await s.m.memory(0, 1024)).equals(vectors), `the vectors after ${dos} are not the menu's`);
      const ticks = (await s.m.memory(0x46c, 4)).readUInt32LE(0);
      await waitFor(s.m, (rows, bda) => bda.readUInt32LE(0x6c) > ticks, 'the BIOS ticks going on at the menu');
    }
  });
});
