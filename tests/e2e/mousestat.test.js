'use strict';
// MOUSESTA.COM: rows 1 and 2, the live position and button rows read from
// frames, and what Esc leaves behind.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');

const { waitRows } = c;

c.coreTest('rows follow the mouse and its buttons; Esc ends it and stays waiting', async (t, core) => {
  let cursorCell = null;
  const r = await h.runProgram({
    core, com: 'MOUSESTA.COM',
    during: async (s) => {
      await waitRows(s, [[1, 'Mouse Installed !'], [2, '"ESC" To Exit..']], 'rows 1 and 2');
      // 79 to 5: the blanks behind the number wipe the old second digit
      for (const [x, y] of [[79, 24], [5, 12], [40, 7]]) await c.mouseTo(s, x, y);
      // The mouse cursor stands on cell 40, 7: that cell is no longer the
      // blank black cell it was.
      const f = s.frame;
      cursorCell = h.pixel(f, 40 * 9 + 4, 7 * 16 + 8);
      const steps = [
        [h.MOUSE.LEFT, true, 'LEFT'], [h.MOUSE.RIGHT, true, 'LEFT AND RIGHT'],
        [h.MOUSE.LEFT, false, 'RIGHT'], [h.MOUSE.RIGHT, false, 'NONE'],
      ];
      for (const [button, down, label] of steps) {
        s.mouseButton(button, down);
        await waitRows(s, [[5, `BUTTONS = ${label}`]], `${button === h.MOUSE.LEFT ? 'left' : 'right'} button ${down ? 'down' : 'up'}`);
      }
      // Keys pressed during the run stay in the buffer, Esc behind them.
      await s.type('AB');
      await s.key(h.KEY.Escape);
    },
  });
  assert.notDeepEqual(cursorCell, [0, 0, 0], 'the mouse cursor was not shown on cell 40, 7 while the program ran');
  // Every attribute as cleared: the mouse cursor was hidden at the end.
  c.expectState(r.state, {
    exitCode: 0, cursor: [1, 6], key: 0x1E61, screen: c.mouseScreen({ x: 40, y: 7, label: 'NONE' }),
  });
  assert.deepEqual(r.state.keyBuffer.map(c.hex4), [0x1E61, 0x3062, 0x011B].map(c.hex4),
    'keystrokes waiting after the end: expected a, b and Esc');
  c.expectVectorsKept(r.before, r.state);
});

c.coreTest('without a mouse driver it says so and still runs until Esc', {
  skip: (core) => !h.core(core).supports.withoutMouseDriver && `the ${h.coreName(core)} core always has its mouse driver in INT 33h`,
}, async (t, core) => {
  const r = await h.runProgram({
    core, com: 'MOUSESTA.COM', mouse: false,
    during: async (s) => {
      await waitRows(s, [[1, 'Mouse Driver Not Installed !'], [3, 'X = 0'], [4, 'Y = 0'], [5, 'BUTTONS = NONE']], 'no driver');
      await s.key(h.KEY.Escape);
    },
  });
  c.expectState(r.state, {
    exitCode: 0, cursor: [1, 6], key: 0x011B, screen: c.mouseScreen({ driver: false, x: 0, y: 0, label: 'NONE' }),
  });
});

c.coreTest('with Esc already down at the start it ends after its first pass', async (t, core) => {
  const r = await h.runProgram({
    core, com: 'MOUSESTA.COM',
    // the probe lets the program start only once Esc is down
    probe: '@ W',
    during: async (s) => {
      s.keyDown(h.KEY.Escape);
      try {
        await h.waitState(s, 'A1.BIN');
      } finally {
        s.keyUp(h.KEY.Escape);
      }
    },
  });
  // rows 3 to 5 drawn, with the mouse where the reset put it, and no Esc
  // pressed while it ran
  c.expectState(r.state, {
    exitCode: 0, cursor: [1, 6], key: 0x011B, screen: c.mouseScreen({ x: 40, y: 12, label: 'NONE' }),
  }, 'mousestat started with Esc down');
});

// What software before may have left in INT 33h (fixtures/LEFTOVER.ASM):
// a handler that only returns is no driver, wherever it stands; a driver
// that changes every register it does not answer in still gives its answer.
c.coreTest('INT 33h at a bare IRET, RETF or RETF 2 is no driver; a driver that changes BP and more still answers', async (t, core) => {
  const leftovers = [
    { arg: 'I', what: 'a bare IRET', driver: false },
    { arg: 'R', what: 'a bare RETF', driver: false },
    { arg: 'N', what: 'a bare RETF 2', driver: false },
    // AX = FFFFh, BX = 1, CX = 320, DX = 96 to every call
    { arg: 'D', what: 'a driver that changes BP, SI, DI, DS, ES and the upper halves', driver: true, x: 40, y: 12, label: 'LEFT' },
  ];
  const r = await h.runSequence({
    core,
    files: [h.builtCom('LEFTOVER.COM')],
    setup: [`LEFTOVER ${leftovers[0].arg}`],
    runs: leftovers.map((l, i) => ({
      com: 'MOUSESTA.COM',
      during: async (s) => {
        await waitRows(s, [[1, c.MOUSE_ROW1[l.driver]], [3, `X = ${l.x || 0}`], [4, `Y = ${l.y || 0}`],
          [5, `BUTTONS = ${l.label || 'NONE'}`]], `INT 33h at ${l.what}`);
        await s.key(h.KEY.Escape);
      },
      after: ['PROBE U E A 07', ...(leftovers[i + 1] ? [`LEFTOVER ${leftovers[i + 1].arg}`] : [])],
    })),
    timeout: 90000,
  });
  r.runs.forEach((run, i) => {
    const l = leftovers[i];
    const what = `mousestat with INT 33h at ${l.what}`;
    c.expectState(run.state, {
      exitCode: 0, cursor: [1, 6], key: 0x011B,
      screen: c.mouseScreen({ driver: l.driver, x: l.x || 0, y: l.y || 0, label: l.label || 'NONE' }),
    }, what);
    c.expectVectorsKept(run.before, run.state, what);
  });
});
