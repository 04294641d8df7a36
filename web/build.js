#!/usr/bin/env node
'use strict';
// Builds the page that plays the pack in a browser into one folder that any
// static server can serve:
//
//   index.html, app.js, style.css     the page (from web/), and its modules
//   batch.js, link.js, keymap.js,
//   touch.js, view.js
//   lib/keys.js, lib/screen.js        the emulator layer's key codes and
//                                     screen-text decoder (from emulator/)
//   pack.js                           the programs (programs.tsv), the speeds,
//                                     the dosbox configuration of each core
//                                     and speed (emulator/dosbox.conf) and
//                                     the emulator's text font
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
const { packGlyphs } = require('./view');

const PAGE_FILES = ['index.html', 'app.js', 'style.css', 'batch.js', 'link.js', 'keymap.js', 'touch.js', 'view.js'];
// Modules of the emulator layer that the page loads as they are.
const LIB_FILES = ['keys.js', 'screen.js'];
// DOSBox-X plays by default (it has Ctrl-Break); DOSBox loads faster.
const EMULATOR_FILES = ['emulators.js', 'wdosbox-x.js', 'wdosbox-x.wasm', 'wdosbox.js', 'wdosbox.wasm'];
const PROGRAMS = emulator.programs().map((p) => p.dos);

// The page's speeds, in emulated instructions a millisecond (dosbox
// cycles), and the PCs they roughly match.
const SPEEDS = [
  { cycles: 1000, machine: 'slower than any 386' },
  { cycles: 3000, machine: 'about a 386SX at 20 MHz' },
  { cycles: 10000, machine: 'about a 486DX at 33 MHz' },
  { cycles: 30000, machine: 'about a 486DX2 at 66 MHz' },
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

// The emulator's text font for the page's text view, learned from the
// default core (both cores draw the same one) by the emulator layer, which
// keeps it in its output folder; a child process, as learning it runs an
// emulator session.
function fontGlyphs() {
  const learn = `require(${JSON.stringify(path.join(REPO, 'emulator'))}).loadFont('dosboxx')` +
    '.then((f) => { process.stdout.write(JSON.stringify(f.glyphs)); process.exit(0); })' +
    '.catch((e) => { console.error(e.message); process.exit(1); })';
  try {
    return JSON.parse(execFileSync(process.execPath, ['-e', learn], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }));
  } catch (e) {
    throw new BuildError(`learning the emulator's text font: ${String(e.stderr || e.message).trim()}`);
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
  const pack = { programs, speeds: SPEEDS, defaultCycles: DEFAULT_CYCLES, dosboxConfs, glyphs: packGlyphs(fontGlyphs()) };
  return `// Made by web/build.js from programs.tsv, emulator/dosbox.conf and the emulator's font.\nwindow.DOSPACK = ${JSON.stringify(pack, null, 2)};\n`;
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
  fs.mkdirSync(path.join(tmp, 'lib'), { recursive: true });
  const files = [];
  for (const f of PAGE_FILES) {
    copy(path.join(HERE, f), path.join(tmp, f));
    files.push(f);
  }
  for (const f of LIB_FILES) {
    copy(path.join(REPO, 'emulator', f), path.join(tmp, 'lib', f));
    files.push(`lib/${f}`);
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
