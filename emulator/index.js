'use strict';
// The pack's emulator layer, for the end-to-end tests, the browser tests,
// the bench, the page's build and run.sh --shot. What it offers is listed
// here name by name; the modules keep more for one another.
//   cores.js     the list of emulator cores (cores.json)
//   session.js   one session of a core under Node: its files on C:,
//                keyboard, mouse and frames
//   run.js       runs of programs between two probes, the batch file
//   config.js    the one dosbox configuration (dosbox.conf), its
//                parameters, the default speed, each core's additions
//   files.js     where programs and results are, the files for C:
//   state.js     the probe's state record (probe/PROBE.ASM)
//   keys.mjs     the emulator's key codes and mouse buttons (the page's too)
//   screen.mjs   the screen-text decoder (the page's too)
//   font.js      the text font learned from a session, a session's text
//   png.js       the PNG writer
//   programs.js  the program catalogue (programs.tsv at the top)
//   wait.js      sleep and poll, the one deadline loop

const path = require('path');
const { EmulatorError } = require('./errors');
const { CORE_IDS, PAGE_CORE, HEADLESS_CORE, cores, core, coreName } = require('./cores');
const { openSession } = require('./session');
const { sequenceBatch, batchFile, startSession, waitState, runSequence, runProgram } = require('./run');
const { parseConf, dosboxConf, runConf, defaultCycles } = require('./config');
const { REPO, DOS_BIN, builtCom } = require('./files');
const { probeLayout, parseState } = require('./state');
const { KEY, keyCode, MOUSE, mouseButton } = require('./keys.mjs');
const { glyphsFromFrame, makeFont, decodeText, pixel, colourAt, UNKNOWN } = require('./screen.mjs');
const { loadFont, readScreen, waitText } = require('./font');
const { crc32 } = require('./png');
const { parseCatalogue, programs, program, endsSentence } = require('./programs');
const { sleep, poll } = require('./wait');

// The emulator package itself: { root, dist, version }, for the page's build.
function emulatorsPackage() {
  const dist = path.dirname(require.resolve('emulators'));
  const root = path.dirname(dist);
  return { dist, root, version: require('emulators/package.json').version };
}

module.exports = {
  EmulatorError,
  // cores
  CORE_IDS, PAGE_CORE, HEADLESS_CORE, cores, core, coreName,
  // sessions and runs
  openSession, startSession, waitState, runSequence, runProgram, sequenceBatch, batchFile,
  parseConf, dosboxConf, runConf, defaultCycles,
  REPO, DOS_BIN, builtCom,
  probeLayout, parseState,
  // keys, screens, pictures
  KEY, keyCode, MOUSE, mouseButton,
  glyphsFromFrame, makeFont, decodeText, pixel, colourAt, UNKNOWN,
  loadFont, readScreen, waitText, crc32,
  // the catalogue
  parseCatalogue, programs, program, endsSentence,
  // waiting
  sleep, poll,
  emulatorsPackage,
};
