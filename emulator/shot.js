'use strict';
// Runs one program headless (in the headless core of cores.json) and writes
// what the screen shows after a while as a PNG:
//
//   node emulator/shot.js PROGRAM.COM OUT.png [AFTER_SECONDS [CYCLES]]
//
// AFTER_SECONDS (0 to 3600, default 3) counts from the program's start;
// CYCLES (1 to 1000000, default: the pack's, emulator/dosbox.conf) is the
// emulated speed, cycles=fixed CYCLES.

const fs = require('fs');
const path = require('path');
const { parseArgs } = require('util');
const h = require('.');
const { dosFile } = require('./files');
const { encodePng } = require('./png');
const { wholeNumber, seconds } = require('./numbers');

const USAGE = 'usage: node emulator/shot.js PROGRAM.COM OUT.png [AFTER_SECONDS [CYCLES]]';

function usage(message) {
  if (message) console.error(`shot.js: ${message}`);
  console.error(USAGE);
  process.exit(2);
}

// { com, out, after, cycles } from the command line.
function readArgs(argv) {
  let positionals;
  try {
    ({ positionals } = parseArgs({ args: argv, allowPositionals: true, strict: true }));
  } catch (e) {
    usage(e.message);
  }
  const [com, out, afterArg = '3', cyclesArg = String(h.defaultCycles()), ...extra] = positionals;
  if (!com || !out || extra.length) usage();
  const after = seconds(afterArg, 0, 3600);
  const cycles = wholeNumber(cyclesArg, 1, 1000000);
  if (after === null) usage(`not a number of seconds from 0 to 3600: ${afterArg}`);
  if (cycles === null) usage(`not a number of cycles from 1 to 1000000: ${cyclesArg}`);
  if (!fs.existsSync(path.resolve(com))) usage(`no such program: ${com}`);
  // The picture's folder is never made: a wrong one fails before the
  // emulator starts.
  const folder = path.dirname(path.resolve(out));
  if (!fs.statSync(folder, { throwIfNoEntry: false })?.isDirectory()) usage(`no folder ${folder} for ${out}`);
  return { com: path.resolve(com), out, after, cycles };
}

async function main() {
  const { com, out, after, cycles } = readArgs(process.argv.slice(2));
  const prog = dosFile(com);
  // GO.TXT appears on C: just before the program starts.
  const batch = h.batchFile(['@echo off', 'echo go>GO.TXT', prog.path]);
  const s = await h.openSession(h.HEADLESS_CORE, [h.runConf({ core: h.HEADLESS_CORE, cycles }), prog, batch], 'shot');
  try {
    await s.waitFile('GO.TXT');
    await h.sleep(after * 1000);
    await s.waitFrame(() => true, { what: 'any frame' });
    fs.writeFileSync(out, encodePng(s.frame));
    console.error(`shot.js: ${out}: ${s.frame.width} x ${s.frame.height}, ${after} s after the start of ${prog.path}`);
  } finally {
    await s.close();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`shot.js: ${e.message}`);
  process.exit(1);
});
