'use strict';
// Measures the pack's programs beside the hand-written yardsticks, in
// emulated time and in bytes, and writes RESULTS.md:
//
//   node bench/bench.js --bin DIR --refs DIR [--cycles 3000,10000,30000]
//        [--cores dosboxx,dosbox] [--out DIR]
//
// --bin holds our .COM files and their ELFs, --refs the yardsticks and
// BENCHRUN.COM (bench.sh assembles them); --out is where RESULTS.md goes
// (default bench/). measure.js measures, fit.js turns frames and records
// into figures, report.js writes them out.

const fs = require('fs');
const path = require('path');
const { parseArgs } = require('util');
const { measureSetting, measureSizes, OURS, YARDSTICKS, FIT_FRAMES } = require('./measure');
const { mouseWindowTicks } = require('./fit');
const { CORE_NAMES, resultsMarkdown } = require('./report');
const { wholeNumber } = require('../emulator/numbers');

const USAGE = 'usage: node bench/bench.js --bin DIR --refs DIR [--cycles N,N] [--cores dosboxx,dosbox] [--out DIR]';

// { bin, refs, cycles: [N], cores: [name], out } from the command line.
function readArgs(argv) {
  const { values } = parseArgs({
    args: argv,
    options: {
      bin: { type: 'string', default: path.join(__dirname, '..', 'build') },
      refs: { type: 'string' },
      cycles: { type: 'string', default: '3000,10000,30000' },
      cores: { type: 'string', default: 'dosboxx,dosbox' },
      out: { type: 'string', default: __dirname },
    },
  });
  const cycles = values.cycles.split(',').map((c) => wholeNumber(c, 1, 1000000));
  const cores = values.cores.split(',');
  if (!values.refs) throw new Error('--refs is needed');
  if (cycles.includes(null)) throw new Error(`--cycles: not whole numbers from 1 to 1000000: ${values.cycles}`);
  const unknown = cores.filter((c) => !CORE_NAMES[c]);
  if (unknown.length) throw new Error(`--cores: no core ${unknown.join(', ')}; use ${Object.keys(CORE_NAMES).join(', ')}`);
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
      const label = `${CORE_NAMES[core]}, cycles ${cycles}`;
      process.stderr.write(`bench: ${label} ...\n`);
      settings.push(await measureSetting({ core, cycles, bin: opts.bin, refs: opts.refs, label }));
    }
  }
  const md = resultsMarkdown({
    cores: opts.cores, settings, sizes: measureSizes(opts), ours: OURS, yardsticks: YARDSTICKS,
    fitFrames: FIT_FRAMES, windowTicks: mouseWindowTicks(),
  });
  fs.mkdirSync(opts.out, { recursive: true });
  fs.writeFileSync(path.join(opts.out, 'RESULTS.md'), md);
  console.log(md);
}

main().then(() => process.exit(0), (e) => {
  console.error(`bench: ${e.message}`);
  process.exit(1);
});
