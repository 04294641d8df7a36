#!/usr/bin/env node
'use strict';
// Builds the page that plays the pack in a browser into one folder that any
// static server can serve as it is, also from a sub-path:
//
//   index.html                        the page (from web/), naming the files
//                                     below by their hashed names
//   style.H.css, offline.H.js         the page's style and its offline keeper
//   app.H.js, player.H.js, ...        the page's ES modules: web/app.mjs and
//                                     every module it imports from web/
//                                     (NAME.mjs as NAME.H.js) and from
//                                     emulator/ (the key codes and the
//                                     screen-text decoder, as lib/NAME.H.js),
//                                     their imports naming the hashed files
//   sw.js                             the service worker offline.js starts,
//                                     with the build's manifest: every file
//                                     here with its SHA-256
//   pack.H.js                         a module of the programs (programs.tsv), the speeds
//                                     and the dosbox configuration of each
//                                     core and speed (emulator/dosbox.conf),
//                                     the emulator's text font (font.json)
//                                     and the cores' file names
//   emulators/emulators.H.js          the emulator's loader, the DOSBox-X and
//   emulators/wdosbox-x.H.js, .H.wasm the DOSBox cores (WebAssembly), from
//   emulators/wdosbox.H.js, .H.wasm   emulator/node_modules
//   emulators/LICENSE.txt             their licence, GPL-2.0
//   dos/NAME.H.COM                    the programs, from $DOS_BIN or the
//                                     repository's build/
//   download/NAME.H.EXT               the release files of scripts/dist.sh,
//                                     made from those programs
//   NAME.br, NAME.gz                  beside each text, wasm and disk image:
//                                     the same bytes compressed, for a
//                                     server that sends them as they are
//
// H is the start of the SHA-256 of the file's contents (of a core's script
// and wasm together: the loader finds the wasm by the script's name), so a
// server may let a browser keep those files for good (serve.js sends them
// immutable), and a page only ever names files of its own build, whatever
// a cache on the way keeps. Only index.html (which carries the build's
// name), sw.js and the licence keep their names, and are asked for again
// on each visit; the page links the programs and downloads under their own
// names (the download attribute).
//
// Usage: node web/build.js [OUTDIR]    (default: build/web in the repository)
// Everything the page loads is in that folder: it fetches nothing else.

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const HERE = __dirname;
const REPO = path.resolve(HERE, '..');
const emulator = require('../emulator');
const { moduleName, writeModules, ModuleError } = require('./modules');
const { BuildError, checkOut, newFolder, swapIn } = require('./outdir');

// The files index.html names, which get hashed names, besides the page's
// first module (app.js).
const PAGE_FILES = ['style.css', 'offline.js'];
// The page's first module; the build follows its imports.
const ENTRY_MODULE = path.join(HERE, 'app.mjs');
// The module the build makes, which the page imports as ./pack.js.
const PACK_MODULE = path.join(HERE, 'pack.js');
// The emulator cores (emulator/cores.json, the page's default first): each
// one's script and the loader's property that names it.
const CORE_FILES = Object.fromEntries(emulator.cores().map((c) => [c.id, [c.files.script, c.files.loaderKey]]));
const PROGRAMS = emulator.programs().map((p) => p.dos);

// The page's speeds, in emulated instructions a millisecond (dosbox
// cycles), and the PCs they roughly match.
const SPEEDS = [
  { cycles: 1000, machine: 'slower than any 386' },
  { cycles: 3000, machine: 'about a 386SX at 20 MHz' },
  { cycles: 10000, machine: 'about a 486DX at 33 MHz' },
  { cycles: 30000, machine: 'about a 486DX2 at 66 MHz' },
];
// The speed a page starts at: the pack's default (emulator/dosbox.conf).
const DEFAULT_CYCLES = emulator.defaultCycles();
const CORES = emulator.CORE_IDS;

// A hashed name: NAME.0123456789ab.EXT. HASHED tells one.
const HASH_LENGTH = 12;
const HASHED = new RegExp(`\\.[0-9a-f]{${HASH_LENGTH}}\\.[A-Za-z]+$`);
const hashOf = (...contents) => {
  const h = crypto.createHash('sha256');
  for (const c of contents) h.update(c);
  return h.digest('hex').slice(0, HASH_LENGTH);
};
// The whole SHA-256 of data, in hex: the compression cache's key, the
// manifest's check of each file.
const sha256 = (data) => crypto.createHash('sha256').update(data).digest('hex');
const hashedName = (name, hash) => name.replace(/(\.[^./]+)$/, `.${hash}$1`);

// What gets compressed copies: the page's texts, the cores and the floppy
// image (mostly empty sectors); the zips and the .COM files gain nothing.
const COMPRESSED_TYPES = new Set(['.html', '.js', '.css', '.wasm', '.txt', '.img']);
// Brotli at its best takes about 20 s for the DOSBox-X wasm: each result
// is kept by the hash of what it was made from.
const COMPRESS_CACHE = path.join(REPO, 'build', 'compressed');
const COMPRESSORS = {
  br: (data) => zlib.brotliCompressSync(data, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
    },
  }),
  gz: (data) => zlib.gzipSync(data, { level: 9 }),
};

// Writes FILE.br and FILE.gz beside file, each where it is smaller.
function compressBeside(file) {
  const data = fs.readFileSync(file);
  const sum = sha256(data);
  for (const [ext, compress] of Object.entries(COMPRESSORS)) {
    const kept = path.join(COMPRESS_CACHE, `${sum}.${ext}`);
    let packed;
    try {
      packed = fs.readFileSync(kept);
    } catch {
      packed = compress(data);
      try {
        fs.mkdirSync(COMPRESS_CACHE, { recursive: true });
        fs.writeFileSync(`${kept}.${process.pid}`, packed);
        fs.renameSync(`${kept}.${process.pid}`, kept);
      } catch {
        // a read-only checkout: compressed again next time
      }
    }
    if (packed.length < data.length) fs.writeFileSync(`${file}.${ext}`, packed);
  }
}

// Every file under dir, relative to it, in a stable order.
function filesUnder(dir, rel = '') {
  return fs.readdirSync(path.join(dir, rel), { withFileTypes: true })
    .sort((a, b) => (a.name < b.name ? -1 : 1))
    .flatMap((e) => (e.isDirectory() ? filesUnder(dir, path.posix.join(rel, e.name)) : [path.posix.join(rel, e.name)]));
}

function emulatorsPackage() {
  try {
    return emulator.emulatorsPackage();
  } catch {
    throw new BuildError('the npm package "emulators" is not installed in emulator/; run: scripts/setup.sh web');
  }
}

// What the page knows of the pack, as a module whose default export it
// is, which also gives the loader the names of the cores' scripts (the
// loader takes them from its own properties).
function packScript(coreScripts, renamed) {
  const programs = {};
  for (const p of emulator.programs()) {
    programs[p.name] = { file: p.dos, url: renamed.get(`dos/${p.dos}`), about: `${p.about} ${emulator.endsSentence(p)}` };
  }
  // Each core's configuration as the headless runs have it, at each speed.
  const dosboxConfs = {};
  for (const core of CORES) {
    for (const { cycles } of SPEEDS) dosboxConfs[`${core}/${cycles}`] = emulator.runConf({ core, cycles });
  }
  // The emulator's text font, for the text view (web/font.json, from
  // web/learn-font.js).
  const { glyphs } = JSON.parse(fs.readFileSync(path.join(HERE, 'font.json'), 'utf8'));
  // The cores as the page offers them: { id, name, worker (the loader's
  // function that starts it), script (its file in emulators/), ctrlBreak },
  // and the one it plays on.
  const cores = emulator.cores().map((c) => ({
    id: c.id, name: c.name, worker: c.start.worker, script: coreScripts[c.id], ctrlBreak: c.supports.ctrlBreak,
  }));
  const pack = {
    programs, speeds: SPEEDS, defaultCycles: DEFAULT_CYCLES, cores, defaultCore: emulator.PAGE_CORE, dosboxConfs, glyphs,
  };
  const names = Object.entries(coreScripts).map(([core, file]) => `emulators.${CORE_FILES[core][1]} = ${JSON.stringify(file)};\n`).join('');
  return `// Made by web/build.js from programs.tsv, emulator/dosbox.conf and the emulator's font.\nexport default ${JSON.stringify(pack, null, 2)};\n${names}`;
}

function copy(from, to) {
  if (!fs.existsSync(from)) throw new BuildError(`missing ${from}`);
  fs.copyFileSync(from, to);
}

// Writes the page into the empty folder tmp; returns the paths written,
// relative to it.
function writeBuild(tmp, { dosBin = process.env.DOS_BIN || path.join(REPO, 'build') } = {}) {
  const bin = path.resolve(dosBin);
  const missing = PROGRAMS.filter((p) => !fs.existsSync(path.join(bin, p)));
  if (missing.length) {
    throw new BuildError(`${missing.join(', ')} not found in ${bin}: build the programs first (cmake --build build) or set DOS_BIN`);
  }
  const emu = emulatorsPackage();

  fs.mkdirSync(path.join(tmp, 'emulators'), { recursive: true });
  fs.mkdirSync(path.join(tmp, 'dos'), { recursive: true });
  fs.mkdirSync(path.join(tmp, 'lib'), { recursive: true });
  // The names index.html uses, and what the build calls them.
  const renamed = new Map();
  const writeHashed = (name, data) => {
    const hashed = hashedName(name, hashOf(data));
    fs.writeFileSync(path.join(tmp, hashed), data);
    renamed.set(name, hashed);
  };
  const read = (file) => {
    if (!fs.existsSync(file)) throw new BuildError(`missing ${file}`);
    return fs.readFileSync(file);
  };
  for (const f of PAGE_FILES) writeHashed(f, read(path.join(HERE, f)));
  writeHashed('emulators/emulators.js', read(path.join(emu.dist, 'emulators.js')));
  const coreScripts = {};
  for (const [core, [base]] of Object.entries(CORE_FILES)) {
    const js = read(path.join(emu.dist, `${base}.js`));
    const wasm = read(path.join(emu.dist, `${base}.wasm`));
    const hash = hashOf(js, wasm);
    coreScripts[core] = `${base}.${hash}.js`;
    fs.writeFileSync(path.join(tmp, 'emulators', coreScripts[core]), js);
    fs.writeFileSync(path.join(tmp, 'emulators', `${base}.${hash}.wasm`), wasm);
  }
  for (const p of PROGRAMS) writeHashed(`dos/${p}`, read(path.join(bin, p)));
  let modules;
  try {
    modules = writeModules(ENTRY_MODULE, { [PACK_MODULE]: packScript(coreScripts, renamed) }, read, writeHashed, renamed);
  } catch (e) {
    throw e instanceof ModuleError ? new BuildError(e.message) : e;
  }
  copy(path.join(emu.root, 'LICENSE'), path.join(tmp, 'emulators', 'LICENSE.txt'));
  // The release files for download, from the programs the page plays.
  try {
    execFileSync(path.join(REPO, 'scripts', 'dist.sh'), ['--bin', bin, '--out', path.join(tmp, 'download')],
      { stdio: ['ignore', 'ignore', 'pipe'] });
  } catch (e) {
    throw new BuildError(`the release files for download: ${String(e.stderr || e.message).trim()}`);
  }
  for (const f of fs.readdirSync(path.join(tmp, 'download'))) {
    const plain = path.join(tmp, 'download', f);
    writeHashed(`download/${f}`, fs.readFileSync(plain));
    fs.rmSync(plain);
  }
  // The page shows the pack's version and the emulator version it was
  // built with, and links each program and its bundle.
  const link = (name) => {
    const href = renamed.get(name);
    if (!href) throw new BuildError(`no ${name} in the build`);
    return `<a href="${href}" download="${path.posix.basename(name)}">${path.posix.basename(name)}</a>`;
  };
  const links = (name) => emulator.programs().map((p) => link(name(p.dos))).join(', ');
  let html = read(path.join(HERE, 'index.html')).toString('utf8');
  for (const name of [...PAGE_FILES, 'emulators/emulators.js', moduleName(ENTRY_MODULE)]) {
    if (!html.includes(`"${name}"`)) throw new BuildError(`web/index.html does not name "${name}"`);
    html = html.replaceAll(`"${name}"`, `"${renamed.get(name)}"`);
  }
  html = html
    .replaceAll('@EMULATORS_VERSION@', emu.version)
    .replaceAll('@DOSPACK_VERSION@', fs.readFileSync(path.join(REPO, 'VERSION'), 'utf8').trim())
    .replaceAll('@PROGRAM_LINKS@', links((dos) => `dos/${dos}`))
    .replaceAll('@BUNDLE_LINKS@', links((dos) => `download/${dos.replace(/\.COM$/, '.jsdos')}`))
    // The page's own links to the downloads: <a href="download/NAME" download>NAME</a>.
    .replace(/<a href="(download\/[^"]+)" download>([^<]*)<\/a>/g, (whole, name) => link(name))
    // Every module of the page asked for at once, not import by import (a
    // round trip each level of imports deep).
    .replace('</head>', `${modules.map((m) => `<link rel="modulepreload" href="${m}">`).join('\n')}\n</head>`);

  // The build's name, from every file of it and the page and worker it
  // goes with: the page carries it (<meta name="dospack-build">), the
  // service worker too. The worker holds the build's manifest: every file
  // with its SHA-256, what it keeps at its install (the page, the programs,
  // the emulator's loader) and each core's files, which it keeps once a
  // page has played on that core. A new build is a new worker.
  const swTemplate = read(path.join(HERE, 'sw.js')).toString('utf8');
  const files = {};
  for (const f of filesUnder(tmp)) files[f] = sha256(fs.readFileSync(path.join(tmp, f)));
  const id = hashOf(swTemplate, html, JSON.stringify(files));
  if (!html.includes('@BUILD@')) throw new BuildError('web/index.html does not name the build (@BUILD@)');
  html = html.replaceAll('@BUILD@', id);
  fs.writeFileSync(path.join(tmp, 'index.html'), html);
  files['index.html'] = sha256(html);
  const coreFiles = Object.fromEntries(Object.entries(coreScripts)
    .map(([core, js]) => [core, [`emulators/${js}`, `emulators/${js.replace(/\.js$/, '.wasm')}`]]));
  const page = Object.keys(files).filter((f) => !/^(download|emulators)\//.test(f) || f === renamed.get('emulators/emulators.js'));
  fs.writeFileSync(path.join(tmp, 'sw.js'), swTemplate
    .replaceAll('@BUILD@', id).replace('@MANIFEST@', JSON.stringify({ files, page, cores: coreFiles }, null, 1)));
  for (const f of filesUnder(tmp)) {
    if (COMPRESSED_TYPES.has(path.extname(f).toLowerCase())) compressBeside(path.join(tmp, f));
  }
  return filesUnder(tmp);
}

// The folder build(dir) writes.
const outFolder = (dir) => path.resolve(dir || path.join(REPO, 'build', 'web'));

// Builds the page into outDir (default build/web); returns { out, files }
// with the paths written, relative to out.
function build(outDir, options) {
  const out = outFolder(outDir);
  checkOut(out);
  let tmp;
  try {
    tmp = newFolder(out);
    const files = writeBuild(tmp, options);
    swapIn(tmp, out);
    return { out, files };
  } catch (e) {
    if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
    if (['EROFS', 'EACCES', 'EPERM'].includes(e.code)) {
      throw new BuildError(`cannot write ${out} (${e.code === 'EROFS' ? 'a read-only file system' : 'no permission'}): the page needs a folder it can write`);
    }
    throw e;
  }
}

module.exports = { build, outFolder, BuildError, PROGRAMS, HASHED, SPEEDS };

if (require.main === module) {
  const args = process.argv.slice(2);
  if (args.length > 1 || args[0]?.startsWith('-')) {
    console.error('usage: node web/build.js [OUTDIR]');
    process.exit(2);
  }
  try {
    const { out, files } = build(args[0]);
    console.log(`built ${files.length} files into ${out}`);
  } catch (e) {
    console.error(`build.js: ${e instanceof BuildError ? e.message : e.stack}`);
    process.exit(1);
  }
}
