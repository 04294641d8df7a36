'use strict';
// Runs one program headless in the DOSBox core and writes what the screen
// shows after a while as a PNG:
//
//   node emulator/shot.js PROGRAM.COM OUT.png [AFTER_SECONDS [CYCLES]]
//
// AFTER_SECONDS (default 3) counts from the program's start; CYCLES
// (default 3000) is the emulated speed, cycles=fixed CYCLES.

const fs = require('fs');
const path = require('path');
const h = require('.');

function usage(message) {
  if (message) console.error(`shot.js: ${message}`);
  console.error('usage: node emulator/shot.js PROGRAM.COM OUT.png [AFTER_SECONDS [CYCLES]]');
  process.exit(2);
}

async function main() {
  const [com, out, afterArg = '3', cyclesArg = '3000', ...extra] = process.argv.slice(2);
  if (!com || !out || extra.length) usage();
  const after = Number(afterArg);
  const cycles = Number(cyclesArg);
  if (!/^\d+(\.\d+)?$/.test(afterArg) || !Number.isFinite(after)) usage(`not a number of seconds: ${afterArg}`);
  if (!/^\d+$/.test(cyclesArg) || cycles <= 0) usage(`not a number of cycles: ${cyclesArg}`);
  const file = path.resolve(com);
  if (!fs.existsSync(file)) usage(`no such program: ${com}`);
  // The picture's folder is never made: a wrong one fails before the
  // emulator starts.
  const folder = path.dirname(path.resolve(out));
  if (!fs.statSync(folder, { throwIfNoEntry: false })?.isDirectory()) usage(`no folder ${folder} for ${out}`);

  const prog = h.dosFile(file);
  const s = await h.startSession({
    core: 'dosbox', cycles, label: 'shot', files: [prog],
    batch: ['@echo off', 'PROBE S GO.BIN', prog.path],
  });
  try {
    await s.waitFile('GO.BIN');
    await h.sleep(after * 1000);
    await s.waitFrame(() => true, { what: 'any frame' });
    fs.writeFileSync(out, h.encodePng(s.frame));
    console.error(`shot.js: ${out}: ${s.frame.width} x ${s.frame.height}, ${after} s after the start of ${prog.path}`);
  } finally {
    await s.close();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`shot.js: ${e.message}`);
  process.exit(1);
});
