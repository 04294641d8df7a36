#!/usr/bin/env node
'use strict';
// Captures the screens of screen.test.js from the real emulators: each
// program of the pack on each core, run as the page runs it (its batch
// file and dosbox configuration), two frames in a row of which one shows
// the text cursor and the other not (elsewhere raster's bars may move).
// Writes PROGRAM-CORE-cursor.rgb.gz and PROGRAM-CORE-plain.rgb.gz (the
// 720 x 400 frame, 3 bytes a pixel, gzipped) here.
//
//   node tests/unit/screens/capture.js     (after cmake --build build)

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { openSession, runConf, programs, DOS_BIN, KEY, sleep, poll } = require('../../../emulator');
const { runFiles, START_FILE } = require('../../../web/batch.mjs');

const px = (rgb, x, y) => { const i = (y * 720 + x) * 3; return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]; };

// The cells where frames a and b differ, but only on the cursor's scan
// lines (13-15), as 'row,col'.
function cursorCells(a, b) {
  const cells = [];
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c++) {
      let top = false;
      let bottom = false;
      for (let y = 0; y < 16; y++) {
        for (let x = 0; x < 9; x++) {
          if (px(a, c * 9 + x, r * 16 + y) !== px(b, c * 9 + x, r * 16 + y)) {
            if (y < 13) top = true;
            else bottom = true;
          }
        }
      }
      if (bottom && !top) cells.push([r, c]);
    }
  }
  return cells;
}

// The brighter of the cell's bottom lines in a and b: the one with the cursor.
function brightness(rgb, [r, c]) {
  let sum = 0;
  for (let y = 13; y < 16; y++) for (let x = 0; x < 9; x++) { const i = ((r * 16 + y) * 720 + c * 9 + x) * 3; sum += rgb[i] + rgb[i + 1] + rgb[i + 2]; }
  return sum;
}

async function capture(p, core) {
  const com = new Uint8Array(fs.readFileSync(path.join(DOS_BIN, p.dos)));
  const s = await openSession(core, [runConf({ core }), ...runFiles(p.dos, com)], `capture ${p.name}`);
  try {
    await s.waitFile(START_FILE);
    await sleep(1500);
    if (p.name === 'farewell') {
      await s.key(KEY.Space);
      await sleep(1500);
    }
    const frames = [];
    const stop = s.onFrame((f) => frames.push(f));
    const pair = await poll(() => {
      for (let i = 1; i < frames.length; i++) {
        const [a, b] = [frames[i - 1], frames[i]];
        if (a.width !== 720 || b.width !== 720) continue;
        const cells = cursorCells(a.rgb, b.rgb);
        const cell = cells.length === 1 && cells[0];
        if (cell) return brightness(a.rgb, cell) > brightness(b.rgb, cell) ? [a, b] : [b, a];
      }
      return null;
    }, { timeout: 20000, every: 100, what: `${p.name} on ${core}: two frames apart by the cursor alone` });
    stop();
    for (const [frame, kind] of [[pair[0], 'cursor'], [pair[1], 'plain']]) {
      fs.writeFileSync(path.join(__dirname, `${p.name}-${core}-${kind}.rgb.gz`), zlib.gzipSync(frame.rgb, { level: 9 }));
    }
    console.log(`${p.name} on ${core}`);
  } finally {
    await s.close();
  }
}

(async () => {
  for (const p of programs()) for (const core of ['dosboxx', 'dosbox']) await capture(p, core);
  process.exit(0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
