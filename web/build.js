#!/usr/bin/env node
'use strict';
// Builds the page that plays the pack in a browser into one folder that any
// static server can serve:
//
//   index.html, app.js, style.css     the page (from web/)
//   pack.js                           the programs (programs.tsv) and the
//                                     dosbox configuration (emulator/dosbox.conf)
//   emulators/emulators.js            the emulator's loader and the DOSBox core
//   emulators/wdosbox.js, .wasm       (WebAssembly), from emulator/node_modules
//   emulators/LICENSE.txt             their licence, GPL-2.0
//   dos/*.COM                         the programs, from $DOS_BIN or the
//                                     repository's build/
//
// Usage: node web/build.js [OUTDIR]    (default: build/web in the repository)
// Everything the page loads is in that folder: it fetches nothing else.

const fs = require('fs');
const path = require('path');

const HERE = __dirname;
const REPO = path.resolve(HERE, '..');
const emulator = require('../emulator');

const PAGE_FILES = ['index.html', 'app.js', 'style.css'];
// The DOSBox core only: the page does not use DOSBox-X.
const EMULATOR_FILES = ['emulators.js', 'wdosbox.js', 'wdosbox.wasm'];
const PROGRAMS = emulator.programs().map((p) => p.dos);

class BuildError extends Error {}

function emulatorsPackage() {
  try {
    return emulator.emulatorsPackage();
  } catch {
    throw new BuildError('the npm package "emulators" is not installed in emulator/; run: scripts/setup.sh web');
  }
}

// What the page knows of the pack, as a script that sets window.DOSPACK.
function packScript() {
  const programs = {};
  for (const p of emulator.programs()) programs[p.name] = { file: p.dos, about: `${p.about} ${emulator.endsSentence(p)}` };
  const pack = { programs, dosboxConf: emulator.dosboxConf() };
  return `// Made by web/build.js from programs.tsv and emulator/dosbox.conf.\nwindow.DOSPACK = ${JSON.stringify(pack, null, 2)};\n`;
}

function copy(from, to) {
  if (!fs.existsSync(from)) throw new BuildError(`missing ${from}`);
  fs.copyFileSync(from, to);
}

// Returns { out, files } with the paths written, relative to out.
function build(outDir, { dosBin = process.env.DOS_BIN || path.join(REPO, 'build') } = {}) {
  const out = path.resolve(outDir || path.join(REPO, 'build', 'web'));
  const bin = path.resolve(dosBin);
  const missing = PROGRAMS.filter((p) => !fs.existsSync(path.join(bin, p)));
  if (missing.length) {
    throw new BuildError(`${missing.join(', ')} not found in ${bin}: build the programs first (cmake --build build) or set DOS_BIN`);
  }
  const emu = emulatorsPackage();

  // Built into a fresh folder beside the target, then swapped in, so a
  // server reading the old folder never sees half a build.
  const tmp = `${out}.tmp-${process.pid}`;
  fs.rmSync(tmp, { recursive: true, force: true });
  fs.mkdirSync(path.join(tmp, 'emulators'), { recursive: true });
  fs.mkdirSync(path.join(tmp, 'dos'), { recursive: true });
  const files = [];
  for (const f of PAGE_FILES) {
    copy(path.join(HERE, f), path.join(tmp, f));
    files.push(f);
  }
  for (const f of EMULATOR_FILES) {
    copy(path.join(emu.dist, f), path.join(tmp, 'emulators', f));
    files.push(`emulators/${f}`);
  }
  fs.writeFileSync(path.join(tmp, 'pack.js'), packScript());
  files.push('pack.js');
  copy(path.join(emu.root, 'LICENSE'), path.join(tmp, 'emulators', 'LICENSE.txt'));
  files.push('emulators/LICENSE.txt');
  for (const p of PROGRAMS) {
    copy(path.join(bin, p), path.join(tmp, 'dos', p));
    files.push(`dos/${p}`);
  }
  // The page shows the emulator version it was built with.
  const html = path.join(tmp, 'index.html');
  fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replaceAll('@EMULATORS_VERSION@', emu.version));

  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(path.dirname(out), { recursive: true });
  fs.renameSync(tmp, out);
  return { out, files };
}

module.exports = { build, BuildError, PROGRAMS };

if (require.main === module) {
  try {
    const { out, files } = build(process.argv[2]);
    console.log(`built ${files.length} files into ${out}`);
  } catch (e) {
    console.error(`build.js: ${e instanceof BuildError ? e.message : e.stack}`);
    process.exit(1);
  }
}
