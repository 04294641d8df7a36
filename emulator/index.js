'use strict';
// The pack's emulator layer, for the end-to-end tests, the browser tests,
// the bench and run.sh --shot:
//   session.js   sessions of DOSBox or DOSBox-X under Node, files on C:,
//                nasm, runs of programs between two probes
//   config.js    the one dosbox configuration (dosbox.conf) and its parameters
//   state.js     the probe's state record (probe/PROBE.ASM)
//   screen.js    the text font and the screen-text decoder
//   png.js       the PNG writer
//   programs.js  the program catalogue (programs.tsv at the top)

const path = require('path');
const { EmulatorError } = require('./errors');

module.exports = {
  EmulatorError,
  ...require('./session'),
  ...require('./config'),
  ...require('./state'),
  ...require('./screen'),
  ...require('./png'),
  ...require('./programs'),
  // the emulator package itself: { root, dist, version }, for the page's build
  emulatorsPackage() {
    const dist = path.dirname(require.resolve('emulators'));
    const root = path.dirname(dist);
    return { dist, root, version: require('emulators/package.json').version };
  },
};
