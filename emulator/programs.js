'use strict';
// The program catalogue, programs.tsv at the top of the tree: one program
// a line, name, DOS name, the key that ends it and one line on what it
// does, separated by tabs; lines starting with # are comments.

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');

const CATALOGUE = path.resolve(__dirname, '..', 'programs.tsv');

let list = null;

// [{ name, dos, ends, about }] in the catalogue's order.
function programs() {
  if (!list) {
    list = [];
    fs.readFileSync(CATALOGUE, 'utf8').split(/\r?\n/).forEach((line, i) => {
      if (!line.trim() || line.startsWith('#')) return;
      const fields = line.split('\t');
      const [name, dos, ends, about] = fields;
      const where = `${CATALOGUE}:${i + 1}`;
      if (fields.length !== 4 || !about) throw new EmulatorError(`${where}: expected 4 tab-separated fields, found ${fields.length}`);
      if (!/^[a-z][a-z0-9_]*$/.test(name)) throw new EmulatorError(`${where}: bad program name ${JSON.stringify(name)}`);
      if (!/^[A-Z0-9_]{1,8}\.COM$/.test(dos)) throw new EmulatorError(`${where}: bad DOS name ${JSON.stringify(dos)}`);
      if (list.some((p) => p.name === name || p.dos === dos)) throw new EmulatorError(`${where}: ${name} (${dos}) is there twice`);
      list.push({ name, dos, ends, about });
    });
  }
  return list;
}

function program(name) {
  const p = programs().find((x) => x.name === name);
  if (!p) throw new EmulatorError(`no program ${name} in ${CATALOGUE}`);
  return p;
}

// "Any key ends it." or "Esc ends it."
const endsSentence = (p) => `${p.ends === 'any' ? 'Any key' : p.ends} ends it.`;

module.exports = { CATALOGUE, programs, program, endsSentence };
