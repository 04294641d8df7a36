'use strict';
// The emulator cores the pack plays on, listed once in cores.json beside
// this file and read by every part that runs one: the headless sessions
// (session.js, config.js), the page and its build, the end-to-end tests
// (one ctest entry per core), the bench. An entry:
//   id        the core's name in links, options and test names
//   name      what a user reads
//   start     the emulators package's start function: under Node, and in
//             the page's worker
//   files     the core's script in the package (its .wasm beside it) and
//             the loader's property naming that script
//   supports  ctrlBreak: Ctrl+Pause raises INT 1Bh as a PC's BIOS does;
//             withoutMouseDriver: it can start with no driver in INT 33h;
//             olderProcessors: cputype below the 386 is emulated;
//             dacBits: the bits of each DAC intensity the picture keeps
//   quirks    conf: dosbox.conf sections every run on it adds;
//             withoutMouseDriverConf: those that leave the driver out;
//             fastLogo: its BIOS logo holds every start for about a
//             second unless conf is added, and even then at some speeds:
//             it boots at bootCycles and the autoexec sets the run's own;
//             pauseAloneCrashes: Pause must never be sent without Ctrl
// Adding a core: one entry here, plus what only that core needs.

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');

const CORE_LIST = path.join(__dirname, 'cores.json');

const { defaults, cores: list } = JSON.parse(fs.readFileSync(CORE_LIST, 'utf8'));

(() => {
  const bad = (why) => { throw new EmulatorError(`${CORE_LIST}: ${why}`); };
  const seen = new Set();
  for (const c of list) {
    if (!/^[a-z][a-z0-9]*$/.test(c.id || '')) bad(`bad core id ${JSON.stringify(c.id)}`);
    if (seen.has(c.id)) bad(`${c.id} is there twice`);
    seen.add(c.id);
    for (const key of ['name', 'start', 'files', 'supports', 'quirks']) if (!c[key]) bad(`${c.id} has no ${key}`);
    if (!c.start.node || !c.start.worker) bad(`${c.id}: start needs node and worker`);
    if (!c.files.script || !c.files.loaderKey) bad(`${c.id}: files needs script and loaderKey`);
    if (c.supports.withoutMouseDriver && !c.quirks.withoutMouseDriverConf) bad(`${c.id}: withoutMouseDriver needs quirks.withoutMouseDriverConf`);
  }
  for (const [use, id] of Object.entries(defaults)) if (!seen.has(id)) bad(`the ${use} default ${id} is not a core`);
})();

// The ids, in the list's order (the page's picker shows them so).
const CORE_IDS = list.map((c) => c.id);
// The core the page plays on unless its link says otherwise, and the one a
// headless run starts when none is named.
const PAGE_CORE = defaults.page;
const HEADLESS_CORE = defaults.headless;

const cores = () => list;

function core(id) {
  const c = list.find((x) => x.id === id);
  if (!c) throw new EmulatorError(`unknown core ${id}; use one of ${CORE_IDS.join(', ')}`);
  return c;
}

const coreName = (id) => core(id).name;

module.exports = { CORE_LIST, CORE_IDS, PAGE_CORE, HEADLESS_CORE, cores, core, coreName };
