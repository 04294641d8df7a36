'use strict';
// Measures the pack's programs beside the hand-written yardsticks, in
// emulated time and in bytes, and writes RESULTS.md and its picture:
//
//   node bench/bench.js --bin DIR --refs DIR [--cycles N,N...] [--cores ID,ID...]
//        [--out DIR]
//
// By default the default speed (dosbox.conf), 10000 and 30000 cycles, on
// every core of emulator/cores.json.
//
// --bin holds our .COM files and their ELFs, --refs the yardsticks and
// BENCHRUN.COM (bench/CMakeLists.txt assembles them); --out is where the
// results go (default bench/). measure.js measures, fit.js turns frames and
// records into figures, report.js and picture.js write them out.

const fs = require('fs');
const path = require('path');
const { parseArgs } = require('util');
const { measureSetting, measureSizes, measured, FIT_FRAMES } = require('./measure');
const { mouseWindowTicks } = require('./fit');
const { results } = require('./report');
const { CORE_IDS, core, coreName, defaultCycles } = require('../emulator');
const { wholeNumber } = require('../emulator/numbers');

const USAGE = `usage: node bench/bench.js --bin DIR --refs DIR [--cycles N,N] [--cores ${CORE_IDS.join(',')}] [--out DIR]`;

// { bin, refs, cycles: [N], cores: [id], out } from the command line.
function readArgs(argv) {
  const { values } = parseArgs({
    args: argv,
    options: {
      bin: { type: 'string', default: path.join(__dirname, '..', 'build') },
      refs: { type: 'string' },
      cycles: { type: 'string', default: `${defaultCycles()},10000,30000` },
      cores: { type: 'string', default: CORE_IDS.join(',') },
      out: { type: 'string', default: __dirname },
    },
  });
  const cycles = values.cycles.split(',').map((c) => wholeNumber(c, 1, 1000000));
  const cores = values.cores.split(',');
  if (!values.refs) throw new Error('--refs is needed');
  if (cycles.includes(null)) throw new Error(`--cycles: not whole numbers from 1 to 1000000: ${values.cycles}`);
  for (const id of cores) core(id); // throws naming the cores there are
  return { bin: path.resolve(values.bin), refs: path.resolve(values.refs), cycles, cores, out: path.resolve(values.out) };
}

async function main() {
  let opts;
  try {
    opts = readArgs(process.argv.slice(2));
  } catch (e) {
    console.error(`bench: ${e.message}\n${USAGE}`);
    process.exit(2);
  }
  const settings = [];
  for (const core of opts.cores) {
    for (const cycles of opts.cycles) {
      const label = `${coreName(core)}, cycles ${cycles}`;
      process.stderr.write(`bench: ${label} ...\n`);
      settings.push(await measureSetting({ core, cycles, bin: opts.bin, refs: opts.refs, label }));
    }
  }
  const files = results({
    cores: opts.cores, settings, sizes: measureSizes(opts), measures: measured(),
    fitFrames: FIT_FRAMES, windowTicks: mouseWindowTicks(), defaultCycles: defaultCycles(),
  });
  fs.mkdirSync(opts.out, { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(opts.out, name), text);
  console.log(files['RESULTS.md']);
}

main().then(() => process.exit(0), (e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
