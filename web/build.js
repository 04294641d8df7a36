#!/usr/bin/env node
'use strict';
// Builds the page that plays the pack in a browser into one folder that any
// static server can serve:
//
//   index.html, app.js, style.css     the page (from web/)
//   pack.js                           the programs (programs.tsv), the speeds
//                                     and the dosbox configuration of each
//                                     core and speed (emulator/dosbox.conf)
//   emulators/emulators.js            the emulator's loader, the DOSBox-X and
//   emulators/wdosbox-x.js, .wasm     the DOSBox cores (WebAssembly), from
//   emulators/wdosbox.js, .wasm       emulator/node_modules
//   emulators/LICENSE.txt             their licence, GPL-2.0
//   dos/*.COM                         the programs, from $DOS_BIN or the
//                                     repository's build/
//   download/                         the release files of scripts/dist.sh,
//                                     made from those programs
//
// Usage: node web/build.js [OUTDIR]    (default: build/web in the repository)
// Everything the page loads is in that folder: it fetches nothing else.

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const HERE = __dirname;
const REPO = path.resolve(HERE, '..');
const emulator = require('../emulator');

const PAGE_FILES = ['index.html', 'app.js', 'style.css'];
// DOSBox-X plays by default (it has Ctrl-Break); DOSBox loads faster.
const EMULATOR_FILES = ['emulators.js', 'wdosbox-x.js', 'wdosbox-x.wasm', 'wdosbox.js', 'wdosbox.wasm'];
const PROGRAMS = emulator.programs().map((p) => p.dos);

// The page's speeds, in emulated instructions a millisecond (dosbox
// cycles), and the PCs they roughly match.
const SPEEDS = [
  { cycles: 1000, machine: 'a 286 at 10 MHz' },
  { cycles: 3000, machine: 'a 386SX at 20 MHz' },
  { cycles: 10000, machine: 'a 486DX at 33 MHz' },
  { cycles: 30000, machine: 'a 486DX2 at 66 MHz' },
];
const DEFAULT_CYCLES = 3000;
const CORES = ['dosboxx', 'dosbox'];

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
  // Each core's configuration as the headless runs have it, at each speed.
  const dosboxConfs = {};
  for (const core of CORES) {
    for (const { cycles } of SPEEDS) dosboxConfs[`${core}/${cycles}`] = emulator.runConf({ core, cycles });
  }
  const pack = { programs, speeds: SPEEDS, defaultCycles: DEFAULT_CYCLES, dosboxConfs };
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
  // The release files for download, from the programs the page plays.
  try {
    execFileSync(path.join(REPO, 'scripts', 'dist.sh'), ['--bin', bin, '--out', path.join(tmp, 'download')],
      { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    throw new BuildError(`the release files for download: ${String(e.stderr || e.message).trim()}`);
  }
  files.push(...fs.readdirSync(path.join(tmp, 'download')).map((f) => `download/${f}`));
  // The page shows the pack's version and the emulator version it was
  // built with, and links each program and its bundle.
  const links = (href) => emulator.programs().map((p) => `<a href="${href(p.dos)}" download>${href(p.dos).split('/')[1]}</a>`).join(', ');
  const html = path.join(tmp, 'index.html');
  fs.writeFileSync(html, fs.readFileSync(html, 'utf8')
    .replaceAll('@EMULATORS_VERSION@', emu.version)
    .replaceAll('@DOSPACK_VERSION@', fs.readFileSync(path.join(REPO, 'VERSION'), 'utf8').trim())
    .replaceAll('@PROGRAM_LINKS@', links((dos) => `dos/${dos}`))
    .replaceAll('@BUNDLE_LINKS@', links((dos) => `download/${dos.replace(/\.COM$/, '.jsdos')}`)));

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
