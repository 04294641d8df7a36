'use strict';
// The end-to-end tests' view of the emulator layer (emulator/ at the top):
// all of it, with assemble() taking paths from this folder, as in
// h.assemble('fixtures/FIXTURE.ASM').

const emulator = require('../../emulator');

module.exports = {
  ...emulator,
  HarnessError: emulator.EmulatorError,
  assemble: (src) => emulator.assemble(src, __dirname),
};
