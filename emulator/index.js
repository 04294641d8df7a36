'use strict';
// The pack's emulator layer, for the end-to-end tests, the browser tests,
// the bench and run.sh --shot:
//   session.js   one session of DOSBox or DOSBox-X under Node: its files
//                on C:, keyboard, mouse and frames
//   run.js       runs of programs between two probes, the batch file
//   config.js    the one dosbox configuration (dosbox.conf), its
//                parameters and each core's additions
//   files.js     where programs and results are, the files for C:
//   state.js     the probe's state record (probe/PROBE.ASM)
//   keys.mjs     the emulator's key codes and mouse buttons (the page's too)
//   screen.mjs   the screen-text decoder (the page's too)
//   font.js      the text font learned from a session, a session's text
//   png.js       the PNG writer
//   programs.js  the program catalogue (programs.tsv at the top)

const path = require('path');
const { EmulatorError } = require('./errors');

module.exports = {
  EmulatorError,
  ...require('./session'),
  ...require('./run'),
  ...require('./config'),
  ...require('./files'),
  ...require('./state'),
  ...require('./keys.mjs'),
  ...require('./screen.mjs'),
  ...require('./font'),
  ...require('./png'),
  ...require('./programs'),
  // the emulator package itself: { root, dist, version }, for the page's build
  emulatorsPackage() {
    const dist = path.dirname(require.resolve('emulators'));
    const root = path.dirname(dist);
    return { dist, root, version: require('emulators/package.json').version };
  },
};
