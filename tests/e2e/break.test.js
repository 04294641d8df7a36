'use strict';
// Ctrl-Break: each program's break path, and the machine after it: a
// second program runs and a second break at the prompt does no harm.
//
// A core that does not turn Ctrl+Pause into a break cannot show any of
// this: the DOSBox core's BIOS never raises INT 1Bh. Each test first finds
// out, with the fixture, whether its core delivers the break, and skips
// with the reason where it does not.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

// FIXTURE B hooks INT 1Bh and waits for a keystroke; its exit code says
// what a Ctrl-Break did: 1 its INT 1Bh ran, 2 bit 7 of 40:71 set, 4 a
// 0000h keystroke waits, 8 nothing came within 3 s.
const delivery = new Map();
function breakDelivery(core) {
  if (!delivery.has(core)) {
    delivery.set(core, h.runProgram({
      core, com: h.builtCom('FIXTURE.COM'), args: 'B', label: 'break delivery',
      during: async (s) => {
        await s.waitFile('INLOOP.TXT');
        await s.ctrlBreak();
      },
    }).then((r) => r.exitCode));
  }
  return delivery.get(core);
}

// test() per core that runs only where the break arrives.
function breakTest(name, fn) {
  c.coreTest(name, async (t, core) => {
    const code = await breakDelivery(core);
    if (!(code & 1)) {
      t.skip(`${c.CORE_NAME[core]} does not deliver Ctrl-Break: Ctrl+Pause raised no INT 1Bh (fixture result ${code})`);
      return;
    }
    await fn(t, core);
  });
}

c.coreTest('Ctrl+Pause raises INT 1Bh, marks 40:71 and leaves a 0000h keystroke', async (t, core) => {
  const code = await breakDelivery(core);
  // The core list tells the page and the tests which cores have it.
  const listed = h.core(core).supports.ctrlBreak;
  assert.equal(listed, code !== 8, `emulator/cores.json says ${c.CORE_NAME[core]} ${listed ? 'has' : 'has no'} Ctrl-Break; the fixture saw ${code}`);
  if (code === 8) {
    t.skip(`${c.CORE_NAME[core]} ignores Ctrl+Pause: no INT 1Bh, no 40:71 mark, no keystroke within 3 s; `
      + 'its break paths are left to the simulated PC');
    return;
  }
  assert.equal(code, 7, `the fixture saw ${code}: expected 7 (INT 1Bh raised, 40:71 bit 7 set, a 0000h keystroke)`);
});

// Every Ctrl+Pause leaves DOSBox-X's DOS a break to act on at its next
// console write, the shell's prompt, by an INT 23h run the core cannot
// suspend; an INT 23h that runs for three ticks (LEFTOVER T) makes that
// crash the core every time. A run's batch holds after its last line, so
// the prompt never comes while the session is in use.
breakTest('a break still pending for DOS after the last record does the session no harm', async (t, core) => {
  const r = await h.runProgram({
    core, com: h.builtCom('FIXTURE.COM'), args: 'B', label: 'a break left to DOS',
    files: [h.builtCom('LEFTOVER.COM')], setup: ['LEFTOVER T'], keepSession: true,
    during: async (s) => {
      await s.waitFile('INLOOP.TXT');
      await s.ctrlBreak();
    },
  });
  const s = r.session;
  try {
    assert.equal(r.exitCode, 7, `the fixture saw ${r.exitCode}: expected 7 (INT 1Bh raised, 40:71 bit 7 set, a 0000h keystroke)`);
    await h.sleep(1500);
    s.checkAlive();
    await s.files();
  } finally {
    await s.close();
  }
});

// After the break run: the same program again, normally, then a Ctrl-Break
// while a probe waits at the prompt; the clock still runs and the vectors
// are as they were before the first run.
function soundAfter(name) {
  const prog = c.plainRuns()[name];
  return {
    run: { com: prog.com, probe: 'U E A 07 @', during: prog.drive },
    finish: ['PROBE U E S W.BIN W', 'PROBE T 0009 S END.BIN'],
    async check(r) {
      const s = r.session;
      const second = r.runs.at(-1);
      c.expectState(second.state, prog.want, `${name} run again after the break`);
      await h.waitState(s, 'W.BIN');
      await s.ctrlBreak();
      const end = await h.waitState(s, 'END.BIN', { timeout: 15000 });
      c.expectVectorsKept(r.runs[0].before, end, 'the runs and the break at the prompt');
      assert.equal(c.hex4(end.key), c.hex4(0), 'a Ctrl-Break at the prompt left no 0000h keystroke');
    },
  };
}

async function breakSequence({ core, name, first }) {
  const after = soundAfter(name);
  const r = await h.runSequence({
    core, runs: [first, after.run], finish: after.finish, keepSession: true, timeout: 60000,
  });
  try {
    await after.check(r);
  } finally {
    await r.session.close();
  }
  return r.runs[0];
}

breakTest('raster: a break in the frame loop ends it; "^C" at row 21, exit code 255, mask 00h', async (t, core) => {
  const run = await breakSequence({
    core, name: 'raster',
    first: {
      com: 'RASTER.COM', probe: 'D 2A 15 3F @',
      during: async (s) => {
        await c.waitTitle(s);
        await s.ctrlBreak();
      },
    },
  });
  c.expectState(run.state, {
    exitCode: 255, picMask: 0x00, dac0: [0, 0, 0], cursor: [1, 22], key: null,
    screen: c.withTexts(c.rasterScreen(), [[1, 21, '^C', 0x0f]]),
  }, 'raster ended by a break in the frame loop');
  c.expectVectorsKept(run.before, run.state, 'raster ended by a break');
});

breakTest('raster: a break during the title ends it at a line end of the title, with the timer unmasked', async (t, core) => {
  // The title takes a few milliseconds, too short to aim a key at. So the
  // break is pressed while the keyboard line is masked (P FA: IRQ1 and the
  // lines above 2, the timer left running for T): it waits in the keyboard
  // controller until the program's own mask write enables IRQ1, and so
  // arrives after that write, at one of the title's first line ends (the
  // keyboard needs an interrupt for each byte of Ctrl+Pause).
  const run = await breakSequence({
    core, name: 'raster',
    first: {
      com: 'RASTER.COM', probe: 'D 2A 15 3F P FA @ T 0024',
      during: async (s) => {
        await s.ctrlBreak();
      },
    },
  });
  // "^C" goes at column 1 of the row after the line end that saw the mark:
  // rows 2 to 5 after rows 1 to 4, row 21 after the prompt of row 20.
  const caret = run.state.cursor.row; // 1-based row of "^C"
  const title = c.rasterScreen();
  assert.ok([2, 3, 4, 5, 21].includes(caret),
    `after a break during the title: the cursor at row ${caret + 1}, expected it below "^C" at row 2, 3, 4, 5 or 21\n${run.state.rowsText.join('\n')}`);
  const written = title.chars.map((row, i) => (i + 1 < caret ? row : ' '.repeat(80)));
  const attrs = title.attrs.map((row, i) => (i + 1 < caret ? row : Array(80).fill(0x07)));
  c.expectState(run.state, {
    exitCode: 255, picMask: 0x00, dac0: [0x2a, 0x15, 0x3f], cursor: [1, caret + 1], key: null,
    screen: c.withTexts({ ...title, chars: written, attrs }, [[1, caret, '^C', 0x0f]]),
  }, `raster ended by a break during its title (reported at the line end of row ${caret - 1})`);
  c.expectVectorsKept(run.before, run.state, 'raster ended by a break during its title');
});

breakTest('mousestat: a break ends it at a line end with "^C" and exit code 255, the mouse cursor still shown', async (t, core) => {
  const run = await breakSequence({
    core, name: 'mousestat',
    first: {
      com: 'MOUSESTA.COM',
      during: async (s) => {
        await c.mouseTo(s, 40, 12);
        await s.ctrlBreak();
      },
    },
  });
  const st = run.state;
  // The mark is acted on at whichever of the three line ends comes first:
  // "^C" lands at column 1 of row 4, 5 or 6, the cursor below it.
  const row = st.cursor.row; // 0-based row just below "^C", 1-based row of "^C"
  assert.ok(row >= 4 && row <= 6 && st.rowText(row - 1).startsWith('^C'),
    `after the break: expected "^C" at column 1 of row 4, 5 or 6 and the cursor below it; saw the cursor at row ${row + 1} and rows 4-6 ${JSON.stringify(st.rowsText.slice(3, 6).map((x) => x.trimEnd()))}`);
  c.expectState(st, { exitCode: 255, key: null, cursor: [1, row + 1] }, 'mousestat ended by a break');
  c.expectState(st, { screen: c.mouseScreen({ x: 40, y: 12, label: 'NONE' }), screenRows: [1, 2, 3] }, 'mousestat ended by a break');
  // not hidden: the driver's text cursor still inverts the cell under it
  assert.equal(c.hex2(st.attr(40, 12)), '70h', 'the cell under the mouse: expected the inverted attribute of a mouse cursor left shown');
  c.expectVectorsKept(run.before, st, 'mousestat ended by a break');
});

breakTest('farewell: a break while it draws ends the wait; message, "^C" on row 2, exit code 255', async (t, core) => {
  const run = await breakSequence({
    core, name: 'farewell',
    first: {
      com: 'FAREWELL.COM',
      during: async (s) => {
        await s.waitFrame((f) => f.width === 640, { what: 'the graphics mode' });
        await s.ctrlBreak();
      },
    },
  });
  c.expectState(run.state, {
    exitCode: 255, videoMode: 0x03, cursor: [1, 3], key: null,
    screen: c.withTexts(c.farewellScreen(), [[1, 2, '^C', 0x07]]),
  }, 'farewell ended by a break');
  c.expectVectorsKept(run.before, run.state, 'farewell ended by a break');
});
