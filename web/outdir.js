'use strict';
// The folder web/build.js writes the page into. It is replaced whole: the
// build is written into a new folder beside it, which then takes its place
// by a rename, so a server reading the old one never meets half a build
// (serve.js looks again in the folder that took the place of one it read
// from). Only a folder a build wrote is replaced: one holding anything else
// is refused. What a build wrote is listed in RECORD, inside it.

const fs = require('fs');
const path = require('path');

// A build that cannot go on, in words for the person who started it.
class BuildError extends Error {}

const RECORD = '.dospack-build';
// What builds made before there was a record could write.
const EARLIER_BUILD = new RegExp('^(index\\.html|sw\\.js|[\\w-]+\\.[0-9a-f]{12}\\.(js|css)|lib|lib/[\\w-]+\\.[0-9a-f]{12}\\.js'
  + '|emulators|emulators/[a-z-]+\\.[0-9a-f]{12}\\.(js|wasm)|emulators/LICENSE\\.txt|dos|dos/[A-Z0-9]+\\.COM'
  + '|download|download/(dospack-[0-9.]+\\.zip|dospack\\.img|[A-Z0-9]+\\.jsdos))(\\.br|\\.gz)?$');

// Every entry under dir (folders too, links as themselves), relative to it.
function entriesUnder(dir, rel = '') {
  return fs.readdirSync(path.join(dir, rel), { withFileTypes: true }).flatMap((e) => {
    const name = path.posix.join(rel, e.name);
    return e.isDirectory() ? [name, ...entriesUnder(dir, name)] : [name];
  });
}

// Throws unless out is missing, empty, or holds only what a build wrote.
function checkOut(out) {
  let entries;
  try {
    entries = entriesUnder(out);
  } catch (e) {
    if (e.code === 'ENOENT') return;
    if (e.code === 'ENOTDIR') throw new BuildError(`${out} is a file, not a folder for the page`);
    throw e;
  }
  let written = null;
  try {
    written = new Set(JSON.parse(fs.readFileSync(path.join(out, RECORD), 'utf8')));
    written.add(RECORD);
  } catch {
    // no record: an earlier build, or not a build at all
  }
  const others = entries.filter((e) => (written ? !written.has(e) : !EARLIER_BUILD.test(e)));
  if (others.length) {
    throw new BuildError(`${out} holds files the page's build did not write (${others.slice(0, 3).join(', ')}`
      + `${others.length > 3 ? ', ...' : ''}); the build replaces its folder whole: name a new or empty folder`);
  }
}

// A new folder beside out to build into.
function newFolder(out) {
  fs.mkdirSync(path.dirname(out), { recursive: true });
  return fs.mkdtempSync(path.join(path.dirname(out), `.${path.basename(out)}.new-`));
}

// Puts the finished build in fresh in the place of out, with the same
// modes whatever the umask (files 644, folders 755).
function swapIn(fresh, out) {
  const entries = entriesUnder(fresh);
  fs.writeFileSync(path.join(fresh, RECORD), `${JSON.stringify(entries, null, 1)}\n`);
  for (const e of ['', RECORD, ...entries]) {
    const p = path.join(fresh, e);
    fs.chmodSync(p, fs.statSync(p).isDirectory() ? 0o755 : 0o644);
  }
  checkOut(out);
  const old = `${fresh}.old`;
  // A rename replaces a missing or empty folder at once; a full one (the
  // last build) is first moved aside. Another build may be swapping too.
  for (let tries = 0; ; tries++) {
    try {
      fs.renameSync(fresh, out);
      break;
    } catch (e) {
      if (!['ENOTEMPTY', 'EEXIST'].includes(e.code) || tries === 10) throw e;
      fs.rmSync(old, { recursive: true, force: true });
      try {
        fs.renameSync(out, old);
      } catch (e2) {
        if (e2.code !== 'ENOENT') throw e2;
      }
    }
  }
  fs.rmSync(old, { recursive: true, force: true });
}

module.exports = { BuildError, RECORD, checkOut, newFolder, swapIn };
