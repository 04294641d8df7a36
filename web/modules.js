'use strict';
// The page's ES modules in the build: each under its hashed name, its
// imports naming the hashed names of the modules it imports.

const path = require('path');

const REPO = path.resolve(__dirname, '..');

class ModuleError extends Error {}

// The built name of a module of the tree: web/NAME.mjs is NAME.js,
// emulator/NAME.mjs lib/NAME.js, before its hash.
function moduleName(file) {
  const rel = path.relative(REPO, file).split(path.sep).join('/');
  const m = /^(web|emulator)\/([\w-]+)\.m?js$/.exec(rel);
  if (!m) throw new ModuleError(`the page imports ${rel}, which is neither in web/ nor in emulator/`);
  return `${m[1] === 'web' ? '' : 'lib/'}${m[2]}.js`;
}

// Relative specifiers of static imports and re-exports.
const IMPORT = /(\bfrom\s*|\bimport\s*)(['"])(\.{1,2}\/[^'"]+)\2/g;

// Writes the module `entry` and every module it imports, each under its
// hashed name with its imports naming the hashed names of theirs (so a
// change anywhere gives new names up to the first module). `made` holds
// the contents of modules the build makes, by their path.
function writeModules(entry, made, read, writeHashed, renamed) {
  const done = new Map(); // file -> hashed name
  const visiting = new Set();
  const visit = (file) => {
    if (done.has(file)) return done.get(file);
    if (visiting.has(file)) throw new ModuleError(`the page's modules import each other in a circle at ${file}`);
    visiting.add(file);
    const name = moduleName(file);
    let text = Object.hasOwn(made, file) ? made[file] : read(file).toString('utf8');
    text = text.replace(IMPORT, (all, lead, quote, specifier) => {
      const target = visit(path.resolve(path.dirname(file), specifier));
      let rel = path.posix.relative(path.posix.dirname(name), target);
      if (!rel.startsWith('.')) rel = `./${rel}`;
      return `${lead}${quote}${rel}${quote}`;
    });
    writeHashed(name, Buffer.from(text));
    visiting.delete(file);
    done.set(file, renamed.get(name));
    return renamed.get(name);
  };
  visit(entry);
  return [...done.values()];
}

module.exports = { moduleName, writeModules, ModuleError };
