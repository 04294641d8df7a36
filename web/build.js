#!/usr/bin/env node
'use strict';
// Builds the page that plays the pack in a browser into one folder that any
// static server can serve:
//
//   index.html, app.js, style.css     the page (from web/)
//   emulators/emulators.js            the emulator's loader, the DOSBox-X and
//   emulators/wdosbox-x.js, .wasm     the DOSBox cores (WebAssembly), from
//   emulators/wdosbox.js, .wasm       node_modules
//   emulators/LICENSE.txt             their licence, GPL-2.0
//   dos/RASTER.COM, MOUSESTA.COM,     the programs, from $DOS_BIN or the
//       FAREWELL.COM                  repository's build/
//
// Usage: node web/build.js [OUTDIR]    (default: build/web in the repository)
// Everything the page loads is in that folder: it fetches nothing else.

const fs = require('fs');
const path = require('path');

const HERE = __dirname;
const REPO = path.resolve(HERE, '..');

const PAGE_FILES = ['index.html', 'app.js', 'style.css'];
// DOSBox-X plays by default (it has Ctrl-Break); DOSBox loads faster.
const EMULATOR_FILES = ['emulators.js', 'wdosbox-x.js', 'wdosbox-x.wasm', 'wdosbox.js', 'wdosbox.wasm'];
const PROGRAMS = ['RASTER.COM', 'MOUSESTA.COM', 'FAREWELL.COM'];

class BuildError extends Error {}

function emulatorsPackage() {
  let main;
  try {
    main = require.resolve('emulators', { paths: [HERE] });
  } catch {
    throw new BuildError(`the npm package "emulators" is not installed in ${HERE}; run: (cd web && npm ci)`);
  }
  // main is <package>/dist/emulators.js
  const dist = path.dirname(main);
  return { dist, root: path.dirname(dist), version: require(path.join(path.dirname(dist), 'package.json')).version };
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
