'use strict';
// The programs on real BIOS code: booted from the floppy of
// fixtures/BOOT.ASM (its loader plays DOS's part) on QEMU (SeaBIOS,
// SeaVGABIOS, a PS/2 mouse) or Bochs (the Bochs BIOS, the LGPL VGA BIOS),
// as FIRMWARE says (qemu or bochs; ctest runs this file once for each).
// What a program leaves is the loader's record (firmware.js), compared as
// the other end-to-end tests compare the probe's.
//
// What Bochs cannot show: its PS/2 mouse takes no input a test can drive
// (the VNC pointer of its only headless display is an absolute position),
// and no Ctrl-Break comes through its rfb display: those checks are QEMU's.
// Its keyboard controller shows a byte at port 60h a moment before it
// raises IRQ1, and a read of the port in between cancels the interrupt:
// mousestat, which reads the port only once the status says the byte has
// been taken, ends on an Esc typed while it runs there too.

const assert = require('node:assert/strict');
const { test } = require('node:test');
const h = require('../../emulator');
const c = require('./checks');
const f = require('./firmware');

const which = process.env.FIRMWARE || 'qemu';
if (!['qemu', 'bochs'].includes(which)) throw new Error(`FIRMWARE: unknown emulator ${which}; use qemu or bochs`);
const driver = require(`./${which}`);
const absent = driver.missing();
const onQemu = which === 'qemu';
const mouseSkip = onQemu ? false : 'Bochs: its PS/2 mouse takes no test input (see the top of this file)';
const breakSkip = onQemu ? false : 'Bochs: no Ctrl-Break comes through its rfb display (see bochs.js)';

// A test that skips, with the reason, where the emulator is not installed
// or cannot show the thing.
function fwTest(name, skip, fn) {
  if (typeof skip === 'function') [skip, fn] = [false, skip];
  test(`${name} [${driver.NAME}]`, { timeout: 90000, skip: absent || skip }, fn);
}

const RASTER = c.plainRuns().raster.want;
const FAREWELL = c.plainRuns().farewell.want;

// The deepest stack use seen on this BIOS, by program, over every run;
// `what` starts with the program's name or its DOS name.
const deepest = {};
function noteStack(r, what) {
  const first = what.split(' ')[0];
  const name = first.endsWith('.COM') ? f.programOf(first) : first;
  deepest[name] = Math.max(deepest[name] || 0, r.stackDepth);
  const { reserve } = c.needs(name);
  assert.ok(r.stackDepth > 0 && r.stackDepth <= reserve,
    `${what}: the stack went ${r.stackDepth} bytes deep, beyond the program's ${reserve}-byte reserve`);
}

const waitStart = () => h.sleep(onQemu ? 300 : 1000);

// Raster ends on a key: the timer masked from its title on, so the BIOS
// ticks stood still. The interrupt controller keeps a request that came
// while the line was masked and delivers it at the unmask, so one tick may
// follow the end. Where the emulator lets the test read memory (QEMU), the
// ticks are read twice a second apart while the bars run; elsewhere they
// are compared with the loader's start, and one more may fall before the
// program's mask (QEMU's timer follows the host's clock, so on a loaded
// host that start takes longer).
async function rasterRun(options = {}) {
  const ticks = async (m) => (m.memory ? (await m.memory(0x46c, 4))?.readUInt32LE(0) ?? null : null);
  let ticksRunning = [];
  const r = await f.run(driver, 'RASTER.COM', options, async (m) => {
    await h.sleep(500);
    ticksRunning.push(await ticks(m));
    await h.sleep(1000);
    ticksRunning.push(await ticks(m));
    await m.key('spc');
  });
  if (ticksRunning.includes(null)) ticksRunning = null;
  return { ...r, ticksRunning };
}

fwTest('raster: ends on a key with mask 00h, colour register 0 black, its title, the timer still, the key left', async () => {
  const r = await rasterRun();
  c.expectState(r, RASTER, 'raster');
  if (r.ticksRunning) {
    const [early, late] = r.ticksRunning;
    assert.equal(late, early, 'the BIOS ticks went on over a second of the bars');
    assert.ok(r.ticks - late <= 1, `the BIOS ticks went on from ${late} to ${r.ticks} at the end`);
  } else {
    assert.ok(r.ticks - r.ticksStart <= 2,
      `the BIOS ticks went on from ${r.ticksStart} to ${r.ticks} while the timer was masked`);
  }
  assert.deepEqual(r.changedVectors, {}, 'interrupt vectors changed');
  noteStack(r, 'raster');
});

fwTest('raster: started on a screen in attribute 17h, its title in that background', async () => {
  const r = await rasterRun({ attribute: 0x17 });
  c.expectState(r, { ...RASTER, screen: c.rasterScreen(0x17) }, 'raster from attribute 17h');
  noteStack(r, 'raster from attribute 17h');
});

fwTest('raster: Ctrl-Break in the frame loop ends it with "^C" on row 21 and exit code 255', breakSkip, async () => {
  const r = await f.run(driver, 'RASTER.COM', {}, async (m) => {
    await h.sleep(1500);
    await m.ctrlBreak();
  });
  c.expectState(r, {
    exitCode: 255, picMask: 0x00, dac0: [0, 0, 0], cursor: [1, 22], key: null,
    screen: c.withTexts(c.rasterScreen(), [[1, 21, '^C', 0x0f]]),
  }, 'raster ended by Ctrl-Break');
  assert.deepEqual(r.changedVectors, {}, 'interrupt vectors changed');
  noteStack(r, 'raster ended by Ctrl-Break');
});

fwTest('mousestat and farewell: Ctrl-Break ends them with "^C" where the console puts it and exit code 255', breakSkip, async () => {
  const ms = await f.run(driver, 'MOUSESTA.COM', { mouse: true }, async (m) => {
    await waitScreen(m, [[1, c.MOUSE_ROW1.true], [3, 'X = 40'], [4, 'Y = 12']], 'the rows after the reset');
    await m.ctrlBreak();
  });
  // at whichever of the pass's three line ends comes first: "^C" at column
  // 1 of row 4, 5 or 6, the cursor below it
  const row = ms.cursor.row;
  assert.ok(row >= 4 && row <= 6 && ms.rowText(row - 1).startsWith('^C'),
    `mousestat after the break: the cursor at row ${row + 1}, rows 4-6 ${JSON.stringify(ms.rowsText.slice(3, 6).map((x) => x.trimEnd()))}`);
  c.expectState(ms, { exitCode: 255, key: null, cursor: [1, row + 1] }, 'mousestat ended by Ctrl-Break');
  c.expectState(ms, { screen: c.mouseScreen({ x: 40, y: 12, label: 'NONE' }), screenRows: [1, 2, 3] }, 'mousestat ended by Ctrl-Break');
  assert.equal(c.hex2(ms.attr(40, 12)), '70h', 'the cell under the mouse: expected the inverted attribute of a mouse cursor left shown');
  noteStack(ms, 'mousestat ended by Ctrl-Break');
  const fw = await f.run(driver, 'FAREWELL.COM', {}, async (m) => {
    await h.sleep(300);
    await m.ctrlBreak();
  });
  c.expectState(fw, {
    exitCode: 255, videoMode: 0x03, cursor: [1, 3], key: null,
    screen: c.withTexts(c.farewellScreen(), [[1, 2, '^C', 0x07]]),
  }, 'farewell ended by Ctrl-Break');
  assert.deepEqual(fw.changedVectors, {}, 'interrupt vectors changed');
  noteStack(fw, 'farewell ended by Ctrl-Break');
});

// Farewell waits for a key once its field is drawn; one pressed while it
// draws waits in the buffer.
async function farewellRun(options = {}) {
  return f.run(driver, 'FAREWELL.COM', options, async (m) => {
    await h.sleep(1000);
    await m.key('spc');
  }, { timeout: 60000 });
}

fwTest('farewell: ends on a key in mode 03h with its closing line, the key left', async () => {
  const r = await farewellRun();
  c.expectState(r, FAREWELL, 'farewell');
  assert.deepEqual(r.changedVectors, {}, 'interrupt vectors changed');
  noteStack(r, 'farewell');
});

fwTest('farewell: from 40 x 25 the closing line breaks after column 40', async () => {
  const r = await farewellRun({ mode: 0x01 });
  c.expectState(r, { ...FAREWELL, cursor: [1, 4], screen: c.farewellScreen({ window: 40 }) }, 'farewell from 40 x 25');
  noteStack(r, 'farewell from 40 x 25');
});

fwTest('each program in the smallest block it needs: a plain run, the stack at the block\'s top within the reserve', async () => {
  // Every program of the catalogue: what it leaves, and its run on real
  // firmware, keyed by its name.
  const RUNS = {
    raster: [RASTER, () => rasterRun({ memory: 'needed' })],
    farewell: [FAREWELL, () => farewellRun({ memory: 'needed' })],
    mousestat: [{ exitCode: 0, cursor: [1, 6], key: 0x011B }, () => mousestatEscDown({ memory: 'needed' })],
  };
  const missing = h.programs().filter((p) => !RUNS[p.name]).map((p) => p.name);
  assert.deepEqual(missing, [], 'programs of programs.tsv with no run on real firmware here');
  for (const { name, dos: com } of h.programs()) {
    const [want, go] = RUNS[name];
    const { paragraphs } = c.needs(f.programOf(com));
    const r = await go();
    assert.equal(r.memoryTop - r.psp, paragraphs, `${com}: the block the loader gave`);
    c.expectState(r, want, `${com} in ${paragraphs} paragraphs`);
    assert.equal(r.stackTop, paragraphs * 16, `${com}: the stack's top is not the block's`);
    noteStack(r, `${com} in the smallest block`);
  }
});

fwTest('mousestat without a driver says so and ends on an Esc typed while it runs, the Esc left', async () => {
  const r = await f.run(driver, 'MOUSESTA.COM', {}, async (m) => {
    await waitStart();
    await m.key('esc');
  });
  c.expectState(r, {
    exitCode: 0, cursor: [1, 6], key: 0x011B, screen: c.mouseScreen({ driver: false, x: 0, y: 0, label: 'NONE' }),
  }, 'mousestat without a driver');
  noteStack(r, 'mousestat without a driver');
});

// Polls the live screen until rows ([row, text]) show.
async function waitScreen(m, want, what, timeout = 5000) {
  let rows = null;
  await h.poll(async () => {
    rows = await m.screenRows();
    return rows && want.every(([row, text]) => rows[row - 1] === text.padEnd(80, ' '));
  }, {
    timeout,
    fail: () => `${what}: expected ${want.map(([row, text]) => `row ${row} ${JSON.stringify(text)}`).join(', ')}; the screen:\n${(rows || []).slice(0, 6).join('\n')}`,
  });
}

// With the fixture driver the rows follow the PS/2 mouse. Moving it one
// count up sends a packet whose last byte, 01h (the y movement), stays at
// port 60h, where Esc's make code would be: that must not end the program;
// the Esc after it does, and stays in the buffer.
fwTest('mousestat with a PS/2 mouse: the rows follow it; a move that leaves 01h at port 60h does not end it, Esc does', mouseSkip, async () => {
  const r = await f.run(driver, 'MOUSESTA.COM', { mouse: true }, async (m) => {
    await waitScreen(m, [[1, c.MOUSE_ROW1.true], [3, 'X = 40'], [4, 'Y = 12']], 'the rows after the reset');
    await m.mouseMove(80, 40);
    await waitScreen(m, [[3, 'X = 50'], [4, 'Y = 17']], 'the mouse moved 80 right, 40 down');
    const steps = [['left', true, 'LEFT'], ['right', true, 'LEFT AND RIGHT'], ['left', false, 'RIGHT'], ['right', false, 'NONE']];
    for (const [button, down, label] of steps) {
      await m.mouseButton(button, down);
      await waitScreen(m, [[5, `BUTTONS = ${label}`]], `the ${button} button ${down ? 'down' : 'up'}`);
    }
    await m.mouseMove(0, -1);
    await h.sleep(1500);
    assert.ok(!m.output().includes(f.END_MARK), 'the mouse moved one count up ended mousestat: it took the mouse byte 01h at port 60h for Esc');
    await waitScreen(m, [[3, 'X = 50'], [4, 'Y = 17'], [5, 'BUTTONS = NONE']], 'after the move one count up');
    await m.key('esc');
  });
  // every attribute as cleared: the mouse cursor was hidden at the end
  c.expectState(r, {
    exitCode: 0, cursor: [1, 6], key: 0x011B, screen: c.mouseScreen({ x: 50, y: 17, label: 'NONE' }),
  }, 'mousestat with the PS/2 mouse');
  assert.deepEqual(r.keyBuffer.map(c.hex4), [c.hex4(0x011B)], 'keystrokes left');
  assert.deepEqual(r.changedVectors, {}, 'interrupt vectors changed');
  noteStack(r, 'mousestat with the PS/2 mouse');
});

// Sixty small moves in quick succession, no button: every packet's bytes
// reach the BIOS in step only if mousestat never takes one from port 60h,
// so row 5 stays NONE throughout and the rows end where the moves lead.
fwTest('mousestat with a PS/2 mouse: sixty moves with no button show no button, and the rows follow them', mouseSkip, async () => {
  let x = 320, y = 100;
  const labels = new Set();
  const r = await f.run(driver, 'MOUSESTA.COM', { mouse: true }, async (m) => {
    await waitScreen(m, [[3, 'X = 40'], [4, 'Y = 12'], [5, 'BUTTONS = NONE']], 'the rows after the reset');
    for (let k = 0; k < 60; k++) {
      // -6 to 12 counts right, -8 to 10 down: 40, 12 to 61, 18 in all, off
      // the edges (where the driver would clamp)
      let dx = ((k * 7) % 19) - 6, dy = ((k * 11) % 19) - 8;
      if (x + dx < 0 || x + dx > 639) dx = -dx;
      if (y + dy < 0 || y + dy > 199) dy = -dy;
      x += dx;
      y += dy;
      await m.mouseMove(dx, dy);
      await h.sleep(10);
      const rows = k % 6 === 5 && await m.screenRows();
      if (rows) labels.add(rows[4].trimEnd());
    }
    await waitScreen(m, [[3, `X = ${x >> 3}`], [4, `Y = ${y >> 3}`], [5, 'BUTTONS = NONE']], 'after sixty moves');
    await m.key('esc');
  });
  assert.deepEqual([...labels], ['BUTTONS = NONE'], 'row 5 during the moves');
  c.expectState(r, {
    exitCode: 0, cursor: [1, 6], key: 0x011B, screen: c.mouseScreen({ x: x >> 3, y: y >> 3, label: 'NONE' }),
  }, 'mousestat after sixty moves');
  noteStack(r, 'mousestat after sixty moves');
});

// The Esc test reads the newest keystroke of the BIOS's buffer, which is a
// ring: with the head and tail at its last word the Esc goes there and the
// tail wraps to the start. And with the buffer full the BIOS records
// nothing: the code at the port alone ends the program.
// mousestat with Esc down before it starts: the loader starts it once the
// BIOS has the Esc keystroke. Here the BIOS took the key before the
// program polls the port, on Bochs too.
function mousestatEscDown(options = {}) {
  return f.run(driver, 'MOUSESTA.COM', { ...options, waitKey: true }, async (m) => {
    await m.waitOutput(f.END_MARK, 5000, 'mousestat ending with Esc held');
    await m.keyUp('esc');
  }, {
    before: async (m) => {
      await m.waitOutput('\n@@WAIT\n', 15000, 'the loader waiting for a key');
      await m.keyDown('esc');
    },
  });
}

fwTest('mousestat: Esc already down at the start ends it after its first pass, the Esc left', async () => {
  const r = await mousestatEscDown();
  c.expectState(r, {
    exitCode: 0, cursor: [1, 6], key: 0x011B, screen: c.mouseScreen({ driver: false, x: 0, y: 0, label: 'NONE' }),
  }, 'mousestat started with Esc down');
  noteStack(r, 'mousestat started with Esc down');
});

fwTest('mousestat: Esc ends it with the keystroke in the ring\'s last word, and with the buffer full', async () => {
  const wrapped = await f.run(driver, 'MOUSESTA.COM', { ringAt: 0x3c }, async (m) => {
    await waitStart();
    await m.key('esc');
  });
  c.expectState(wrapped, { exitCode: 0, cursor: [1, 6], key: 0x011B }, 'mousestat, Esc in the ring\'s last word');
  assert.equal(wrapped.keyRing.tail, wrapped.keyRing.start, 'the tail did not wrap to the ring\'s start');
  const full = await f.run(driver, 'MOUSESTA.COM', {}, async (m) => {
    await waitStart();
    await m.typeKeys(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o']);
    await h.sleep(300);
    assert.ok(!m.output().includes(f.END_MARK), 'mousestat ended on letters');
    await m.key('esc');
  });
  c.expectState(full, { exitCode: 0, cursor: [1, 6], key: 0x1E61 }, 'mousestat, Esc with the buffer full');
  assert.equal(full.keyBuffer.length, 15, 'keystrokes in the full buffer');
  assert.ok(!full.keyBuffer.includes(0x011B), 'the Esc went into a full buffer');
});

test(`the deepest stack use on ${driver.NAME} over the runs above`, { skip: absent || false }, (t) => {
  const figures = Object.entries(deepest).map(([name, bytes]) => `${name} ${bytes}`).join(', ');
  t.diagnostic(`${driver.NAME}: deepest stack use in bytes, of a reserve of ${c.needs('raster').reserve}: ${figures}`);
});
