'use strict';
// What the tests share: the cores to run on, the screens the programs
// should leave, and comparisons whose failure messages say what was seen
// and what was expected. Columns and rows here count from 1, as the
// programs' own screens are described; the probe's records count from 0.

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { test } = require('node:test');
const h = require('../../emulator');

// E2E_CORE=ID[,ID] limits a run to those cores of emulator/cores.json
// (ctest runs each file once per core, in parallel).
const CORES = process.env.E2E_CORE ? process.env.E2E_CORE.split(',') : h.CORE_IDS;
for (const c of CORES) h.core(c);
const CORE_NAME = Object.fromEntries(h.cores().map((c) => [c.id, c.name]));

// test() once per core; fn(t, core). `opts.skip` may be a function of the
// core giving a reason (a string) when that core cannot show the thing.
function coreTest(name, opts, fn) {
  if (typeof opts === 'function') [opts, fn] = [{}, opts];
  for (const core of CORES) {
    const skip = typeof opts.skip === 'function' ? opts.skip(core) : opts.skip;
    test(`${name} [${CORE_NAME[core]}]`, { timeout: opts.timeout || 120000, skip }, (t) => fn(t, core));
  }
}

const hex2 = (n) => (n == null ? 'none' : `${n.toString(16).toUpperCase().padStart(2, '0')}h`);
const hex4 = (n) => (n == null ? 'none' : `${n.toString(16).toUpperCase().padStart(4, '0')}h`);

// What the program named asks for, from the symbols of its ELF beside the
// .COM: the paragraphs of memory from its PSP on (__memory_needed), where
// its zeroed data end and its stack reserve.
function needs(name) {
  const elf = path.join(h.DOS_BIN, `${name}.elf`);
  if (!fs.existsSync(elf)) throw new Error(`${elf}: not built (the limit is read from its symbols)`);
  const symbols = execFileSync('nm', [elf], { encoding: 'utf8' });
  const value = (sym) => {
    const m = new RegExp(`^([0-9a-f]+) \\w ${sym}$`, 'm').exec(symbols);
    if (!m) throw new Error(`${elf}: no symbol ${sym}`);
    return parseInt(m[1], 16);
  };
  return { paragraphs: Math.ceil(value('__memory_needed') / 16), dataEnd: value('__bss_end'), reserve: value('STACK_RESERVE') };
}

// ------------------------------------------------------------------ screens

// A whole text screen: `fill` is the attribute of every cell not written;
// `texts` are [column, row, text, attribute] with 1-based column and row.
function screenOf({ cols = 80, rows = 25, fill = 0x07, texts = [] }) {
  const chars = Array.from({ length: rows }, () => Array(cols).fill(' '));
  const attrs = Array.from({ length: rows }, () => Array(cols).fill(fill));
  for (const [col, row, text, attr] of texts) {
    [...text].forEach((ch, i) => {
      chars[row - 1][col - 1 + i] = ch;
      attrs[row - 1][col - 1 + i] = attr;
    });
  }
  return { cols, rows, chars: chars.map((r) => r.join('')), attrs };
}

const RASTER_TEXTS = [
  ' '.repeat(33) + 'HI EVERYONE !' + ' '.repeat(11),
  ' '.repeat(33) + '-'.repeat(13) + ' '.repeat(11),
  ' '.repeat(9) + 'This is the example for the RASTER EFFECT wrote by VELDRANO',
];
const RASTER_PROMPT = ' '.repeat(28) + 'Press Any Key To Continue';

// The raster title on a screen cleared in attribute `startup`: the texts
// (their blanks included) in foreground 15 on its background.
function rasterScreen(startup = 0x07) {
  const fg = (startup & 0x70) | 0x0f;
  return screenOf({
    fill: startup,
    texts: [[1, 1, RASTER_TEXTS[0], fg], [1, 2, RASTER_TEXTS[1], fg], [1, 3, RASTER_TEXTS[2], fg],
      [1, 20, RASTER_PROMPT, fg]],
  });
}

const MOUSE_ROW1 = { true: 'Mouse Installed !', false: 'Mouse Driver Not Installed !' };
const MOUSE_ROW2 = '"ESC" To Exit..';

// What mousestat shows with the mouse in cell (x, y), counted from 0, and
// the label `label`.
function mouseScreen({ driver = true, x, y, label, attr = 0x07 }) {
  return screenOf({
    fill: attr,
    texts: [[1, 1, MOUSE_ROW1[driver], attr], [1, 2, MOUSE_ROW2, attr],
      [1, 3, `X = ${x}  `, attr], [1, 4, `Y = ${y}  `, attr], [1, 5, `BUTTONS = ${label}${' '.repeat(14)}`, attr]],
  });
}

const { FAREWELL_TEXT } = require('../texts');

// Farewell's closing screen, the console's window `window` columns wide.
function farewellScreen({ window = 80, attr = 0x07 } = {}) {
  const texts = [];
  for (let i = 0, row = 1; i < FAREWELL_TEXT.length; i += window, row++) {
    texts.push([1, row, FAREWELL_TEXT.slice(i, i + window), attr]);
  }
  return screenOf({ texts });
}

// Overlays texts on a screen (for "^C" lines and the like).
function withTexts(screen, texts) {
  const chars = screen.chars.map((r) => [...r]);
  const attrs = screen.attrs.map((r) => [...r]);
  for (const [col, row, text, attr] of texts) {
    [...text].forEach((ch, i) => {
      chars[row - 1][col - 1 + i] = ch;
      attrs[row - 1][col - 1 + i] = attr;
    });
  }
  return { ...screen, chars: chars.map((r) => r.join('')), attrs };
}

// Compares the probe's record of the screen with an expected screen; the
// message lists the rows that differ, as seen and as expected.
function screenDiff(state, want, { only } = {}) {
  const problems = [];
  if (state.columns !== want.cols || state.rows !== want.rows) {
    problems.push(`screen size: saw ${state.columns} x ${state.rows}, expected ${want.cols} x ${want.rows}`);
    return problems;
  }
  for (let r = 0; r < want.rows; r++) {
    if (only && !only.includes(r + 1)) continue;
    const seen = state.rowText(r);
    if (seen !== want.chars[r]) {
      let col = 0;
      while (seen[col] === want.chars[r][col]) col += 1;
      problems.push(`row ${r + 1}: saw ${JSON.stringify(seen.trimEnd())}, expected ${JSON.stringify(want.chars[r].trimEnd())}`
        + ` (first difference at column ${col + 1})`);
      continue;
    }
    const bad = [];
    for (let c = 0; c < want.cols; c++) {
      const a = state.attr(c, r);
      if (a !== want.attrs[r][c]) bad.push(`column ${c + 1} ${hex2(a)} (expected ${hex2(want.attrs[r][c])})`);
    }
    if (bad.length) {
      problems.push(`row ${r + 1} attributes: ${bad.slice(0, 4).join(', ')}${bad.length > 4 ? ` and ${bad.length - 4} more` : ''}`);
    }
  }
  return problems;
}

// ------------------------------------------------------------------ state

// Checks what a program left behind. `want` may hold:
//   exitCode, videoMode, picMask, dac0 [r, g, b], cursor [col, row] (1-based),
//   key (code of the waiting keystroke, or null for none), screen (a
//   screenOf), screenRows (only these rows of it)
// and throws one error naming every difference.
function expectState(state, want, what = 'after the program') {
  const problems = [];
  const cmp = (name, seen, expected, fmt = String) => {
    if (seen !== expected) problems.push(`${name}: saw ${fmt(seen)}, expected ${fmt(expected)}`);
  };
  if ('exitCode' in want) cmp('exit code', state.exitCode, want.exitCode);
  if ('videoMode' in want) cmp('video mode', state.videoMode, want.videoMode, hex2);
  if ('picMask' in want) cmp('interrupt mask register', state.picMask, want.picMask, hex2);
  if ('dac0' in want) cmp('colour register 0', state.dac0.join(', '), want.dac0.join(', '));
  if ('cursor' in want) {
    cmp('cursor (column, row)', `${state.cursor.col + 1}, ${state.cursor.row + 1}`, want.cursor.join(', '));
  }
  if ('key' in want) {
    cmp('waiting keystroke', state.keyWaiting ? state.key : null, want.key, hex4);
  }
  if (want.screen) problems.push(...screenDiff(state, want.screen, { only: want.screenRows }));
  if (problems.length) {
    const err = new Error(`${what}:\n  ${problems.join('\n  ')}\nscreen seen:\n${state.rowsText.map((r) => `|${r}|`).join('\n')}`);
    err.name = 'MachineStateError';
    throw err;
  }
}

// Vectors the platform hooks (INT 1Bh) and the others a program might
// leave hooked: the same after as before.
function expectVectorsKept(before, after, what = 'the program') {
  const changed = Object.keys(before.vectors).filter((n) => before.vectors[n].text !== after.vectors[n].text);
  if (changed.length) {
    throw new Error(`${what} left interrupt vectors changed: ${changed
      .map((n) => `INT ${n}h was ${before.vectors[n].text} before, ${after.vectors[n].text} after`).join('; ')}`);
  }
}

// The parts of a record that say how a run went, for comparing two runs.
function runSummary(state) {
  return {
    exitCode: state.exitCode,
    videoMode: hex2(state.videoMode),
    picMask: hex2(state.picMask),
    dac0: state.dac0.join(', '),
    cursor: `${state.cursor.col + 1}, ${state.cursor.row + 1}`,
    key: state.keyWaiting ? hex4(state.key) : 'none',
    rows: state.rowsText,
    attrs: Buffer.from(state.screen.filter((_, i) => i % 2 === 1)).toString('hex'),
  };
}

// ------------------------------------------------------------------ frames

// Waits until frames stop coming for `quietMs` (the screen stands still)
// and returns the last one.
function stillFrame(s, { quietMs = 1500, timeout = 30000, pred = () => true, what = 'a still screen' } = {}) {
  return h.poll(() => {
    s.checkAlive();
    const f = s.frame;
    return f && Date.now() - f.time >= quietMs && pred(f) && f;
  }, {
    timeout,
    fail: () => {
      const f = s.frame;
      return `${s.label}: no ${what} within ${timeout} ms (last frame ${f ? `${f.width}x${f.height}, ${Date.now() - f.time} ms old` : 'none'})`;
    },
  });
}

// ------------------------------------------------------------------ driving

// Waits for the raster title in the frames. Read with the title's white
// (the H of row 0) as the only ink: a blank cell over a band edge of the
// bars, which can lie anywhere in a cell as the speed of the loop has it,
// can otherwise pass for a line-drawing character.
const waitTitle = (s) => h.waitText(s,
  (scr) => scr.rows[19].includes('Press Any Key To Continue') && scr.rows[0].includes('HI EVERYONE !'),
  { inkOf: [0, 33], timeout: 20000, what: 'the raster title' });

// Waits until the frames show these rows ([row, text], 1-based) exactly,
// blanks to the right edge included.
async function waitRows(s, want, what, timeout = 10000) {
  const pad = (text) => text.padEnd(80, ' ');
  try {
    return await h.waitText(s, (scr) => want.every(([row, text]) => scr.rows[row - 1] === pad(text)), { timeout });
  } catch (e) {
    e.message = `${what}: expected ${want.map(([row, text]) => `row ${row} ${JSON.stringify(text)}`).join(', ')}\n${e.message}`;
    throw e;
  }
}

// Moves the mouse to cell (x, y) until rows 3 and 4 show it. The motion is
// sent again, at another point of the same cell, while they do not: one
// sent before the program's driver reset is lost in the reset, and one to
// where the host pointer already is may be taken for none.
function mouseTo(s, x, y, timeout = 10000) {
  let i = 0;
  return h.poll((left) => {
    const d = i++ % 2 ? 0.3 : 0.7;
    s.mouseMove((x + d) / 80, (y + d) / 25);
    return waitRows(s, [[3, `X = ${x}`], [4, `Y = ${y}`]], `mouse moved to cell ${x}, ${y}`, Math.min(800, left));
  }, { timeout, every: 0, retry: true, fail: (last) => last.message });
}

// Waits for farewell's finished field: graphics mode and no frame for a
// while (frames come only while the screen changes).
const finishedField = (s) => stillFrame(s, { pred: (f) => f.width === 640, what: 'finished pixel field' });

// The key the catalogue says ends a program: Space for "any".
function endKey(name) {
  const { ends } = h.program(name);
  return h.keyCode(ends === 'any' ? 'Space' : ends);
}

// Each program's plain run, keyed by its catalogue name: firstScreen waits
// for what it shows once it runs, drive drives it to its end, want is what
// it leaves. The rerun, startup, memory, handlers,
// processor and dist suites run every program of the catalogue this way;
// tests/unit/consumers.test.js fails for a program missing here.
const PLAIN_RUNS = {
  raster: {
    firstScreen: (s) => waitTitle(s),
    drive: async (s) => {
      await waitTitle(s);
      await s.key(endKey('raster'));
    },
    want: {
      exitCode: 0, videoMode: 0x03, picMask: 0x00, dac0: [0, 0, 0], cursor: [1, 21], key: 0x3920, screen: rasterScreen(),
    },
  },
  mousestat: {
    firstScreen: (s) => waitRows(s, [[1, MOUSE_ROW1.true], [2, MOUSE_ROW2]], 'the status screen')
      .then(() => h.waitText(s, /^X = \d+ *\nY = \d+ *\nBUTTONS = NONE/m, { timeout: 10000 })),
    drive: async (s) => {
      await mouseTo(s, 20, 10);
      await waitRows(s, [[1, MOUSE_ROW1.true], [2, MOUSE_ROW2], [5, 'BUTTONS = NONE']], 'mousestat');
      await s.key(endKey('mousestat'));
    },
    want: {
      exitCode: 0, videoMode: 0x03, cursor: [1, 6], key: 0x011B, screen: mouseScreen({ x: 20, y: 10, label: 'NONE' }),
    },
  },
  farewell: {
    firstScreen: (s) => finishedField(s),
    drive: async (s) => {
      await finishedField(s);
      await s.key(endKey('farewell'));
    },
    want: {
      exitCode: 0, videoMode: 0x03, cursor: [1, 3], key: 0x3920, screen: farewellScreen(),
    },
  },
};

// { name: { com, firstScreen, drive, want } } for every program of the catalogue, in its
// order, com its .COM file; a program with no plain run stops the suite
// that asks, naming it.
function plainRuns() {
  const out = {};
  for (const { name, dos } of h.programs()) {
    const missing = ['firstScreen', 'drive', 'want'].filter((k) => !PLAIN_RUNS[name]?.[k]);
    if (missing.length) throw new Error(`${name} (programs.tsv) has no ${missing.join(', ')} in its plain run, PLAIN_RUNS in tests/e2e/checks.js`);
    out[name] = { com: dos, ...PLAIN_RUNS[name] };
  }
  return out;
}

module.exports = {
  needs,
  waitTitle, waitRows, mouseTo, finishedField, endKey, PLAIN_RUNS, plainRuns,
  CORES, CORE_NAME, coreTest, hex2, hex4,
  screenOf, withTexts, rasterScreen, mouseScreen, farewellScreen, screenDiff,
  RASTER_TEXTS, RASTER_PROMPT, MOUSE_ROW1, MOUSE_ROW2, FAREWELL_TEXT,
  expectState, expectVectorsKept, runSummary, stillFrame,
};
