'use strict';
// The program catalogue, programs.tsv at the top of the tree, read for the
// JavaScript side; its format and its checks are written at the top of
// that file, and scripts/lib.sh (read_catalogue) and cmake/Catalogue.cmake
// read it with the same checks and the same messages
// (tests/unit/catalogue.test.js holds the three to that).

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');

const CATALOGUE = path.resolve(__dirname, '..', 'programs.tsv');

const NAME = /^[a-z][a-z0-9_]*$/;
const DOS = /^[A-Z0-9_]{1,8}\.COM$/;
const ENDS = /^(any|[A-Za-z][A-Za-z0-9]*)$/;

// The catalogue in `text` as [{ name, dos, ends, about }] in its order;
// throws an EmulatorError "FILE:LINE: why" at the first bad line.
function parseCatalogue(text, file = CATALOGUE) {
  const list = [];
  text.split('\n').forEach((raw, i) => {
    const line = raw.replace(/\r$/, '');
    if (line === '' || line.startsWith('#')) return;
    const bad = (why) => { throw new EmulatorError(`${file}:${i + 1}: ${why}`); };
    const fields = line.split('\t');
    if (fields.length !== 4) bad(`expected 4 tab-separated fields, found ${fields.length}`);
    const [name, dos, ends, about] = fields;
    if (!NAME.test(name)) bad(`bad program name "${name}"`);
    if (!DOS.test(dos)) bad(`bad DOS name "${dos}"`);
    if (!ENDS.test(ends)) bad(`bad end key "${ends}": "any" or a key name such as Esc`);
    if (about === '') bad('nothing in the fourth field, what it does');
    if (list.some((p) => p.name === name)) bad(`program ${name} is there twice`);
    if (list.some((p) => p.dos === dos)) bad(`DOS name ${dos} is there twice`);
    list.push({ name, dos, ends, about });
  });
  if (!list.length) throw new EmulatorError(`${file}: no programs`);
  return list;
}

let list = null;

// [{ name, dos, ends, about }] in the catalogue's order.
function programs() {
  if (!list) list = parseCatalogue(fs.readFileSync(CATALOGUE, 'utf8'));
  return list;
}

function program(name) {
  const p = programs().find((x) => x.name === name);
  if (!p) throw new EmulatorError(`no program ${name} in ${CATALOGUE}`);
  return p;
}

// "Any key ends it." or "Esc ends it."
const endsSentence = (p) => `${p.ends === 'any' ? 'Any key' : p.ends} ends it.`;

module.exports = { CATALOGUE, parseCatalogue, programs, program, endsSentence };
