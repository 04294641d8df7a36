'use strict';
// Where the headless runs find the programs and keep what they make, and
// the files they put on the emulated C: drive.

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');

const REPO = path.resolve(__dirname, '..');
// Set in the environment, relative to the current directory; by default
// the build folder at the top of the tree and emulator/ in it.
const DOS_BIN = process.env.DOS_BIN ? path.resolve(process.env.DOS_BIN) : path.join(REPO, 'build');
const OUT = process.env.EMULATOR_OUT ? path.resolve(process.env.EMULATOR_OUT) : path.join(REPO, 'build', 'emulator');

// Writes through a temporary name so that parallel test processes never
// read a half-written file.
function writeAtomic(file, data) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const tmp = `${file}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, data);
  fs.renameSync(tmp, file);
}

// A file for the C: drive. `spec` is a DOS file name looked up in DOS_BIN,
// a path, or { path: 'NAME.EXT', contents }.
function dosFile(spec) {
  if (typeof spec === 'object' && spec.contents) {
    return { path: spec.path.toUpperCase(), contents: Uint8Array.from(spec.contents) };
  }
  const file = spec.includes('/') ? spec : path.join(DOS_BIN, spec);
  if (!fs.existsSync(file)) {
    throw new EmulatorError(`${spec}: no such file (${file}); build the programs first or set DOS_BIN`);
  }
  // Uint8Array.from: a Buffer from readFileSync may be a view into a shared
  // pool, and the emulator would receive the whole pool.
  return { path: path.basename(file).toUpperCase(), contents: Uint8Array.from(fs.readFileSync(file)) };
}

// The path of a .COM the build assembles with nasm from the emulator
// layer's and the tests' sources (the probe, the fixtures) into OUT/bin.
function builtCom(name) {
  const file = path.join(OUT, 'bin', name.toUpperCase());
  if (!fs.existsSync(file)) {
    throw new EmulatorError(`${name} is not built in ${path.dirname(file)}: cmake --build build (needs nasm: scripts/setup.sh test)`);
  }
  return file;
}

module.exports = { REPO, DOS_BIN, OUT, writeAtomic, dosFile, builtCom };
