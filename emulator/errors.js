'use strict';
// What the emulator layer throws when a run cannot go on: a time-out, a
// missing file, an emulator that failed, a record that makes no sense.
class EmulatorError extends Error {}

module.exports = { EmulatorError };
