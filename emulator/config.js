'use strict';
// The dosbox configuration of every run: dosbox.conf beside this file, with
// its four parameters (machine, memsize, cputype, cycles) set by key and,
// for special runs, sections added or changed; and what each core needs
// on top of it.

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');

const CONF_FILE = path.join(__dirname, 'dosbox.conf');
const PARAMETERS = ['machine', 'memsize', 'cputype', 'cycles'];

let template = null;

// [{ name, entries: [[key, value]] }] and the autoexec lines, comments left out.
function parseConf(text) {
  const sections = [];
  let autoexec = null;
  let current = null;
  for (const line of text.split(/\r?\n/)) {
    if (autoexec) {
      if (line.trim() && !line.startsWith('#')) autoexec.push(line);
      continue;
    }
    if (!line.trim() || line.startsWith('#')) continue;
    const head = /^\[(.+)\]$/.exec(line.trim());
    if (head) {
      if (head[1] === 'autoexec') autoexec = [];
      else sections.push(current = { name: head[1], entries: [] });
      continue;
    }
    const eq = line.indexOf('=');
    if (!current || eq < 1) throw new EmulatorError(`${CONF_FILE}: cannot read the line ${JSON.stringify(line)}`);
    current.entries.push([line.slice(0, eq).trim(), line.slice(eq + 1).trim()]);
  }
  return { sections, autoexec: autoexec || [] };
}

function loadTemplate() {
  if (!template) template = parseConf(fs.readFileSync(CONF_FILE, 'utf8'));
  return template;
}

const checked = (what, value) => {
  const text = String(value);
  if (/[\r\n[\]]/.test(text) || !text.trim()) throw new EmulatorError(`dosbox configuration: bad value for ${what}: ${JSON.stringify(text)}`);
  return text.trim();
};

// The configuration text. `cycles` may be a number (fixed that many) or a
// dosbox cycles value such as 'max'; `sections` adds or replaces keys, as
// { dos: { int33: 'false' } }; `before` is autoexec lines that come before
// its last one, which runs the batch file.
function dosboxConf({ sections = {}, before = [], ...params } = {}) {
  for (const k of Object.keys(params)) {
    if (!PARAMETERS.includes(k)) throw new EmulatorError(`dosbox configuration: no parameter ${k}; use ${PARAMETERS.join(', ')} or sections`);
  }
  const set = {};
  for (const [k, v] of Object.entries(params)) {
    if (v == null) continue;
    set[k] = checked(k, k === 'cycles' && /^\d+$/.test(String(v)) ? `fixed ${v}` : v);
  }
  const { sections: base, autoexec } = loadTemplate();
  const merged = base.map((s) => ({ name: s.name, entries: new Map(s.entries.map(([k, v]) => [k, set[k] ?? v])) }));
  for (const [name, values] of Object.entries(sections)) {
    let s = merged.find((x) => x.name === name);
    if (!s) merged.push(s = { name: checked('a section name', name), entries: new Map() });
    for (const [k, v] of Object.entries(values)) s.entries.set(checked('a key', k), checked(k, v));
  }
  let text = '';
  for (const s of merged) {
    text += `[${s.name}]\n`;
    for (const [k, v] of s.entries) text += `${k}=${v}\n`;
  }
  for (const line of before) checked('an autoexec line', line);
  const lines = [...autoexec.slice(0, -1), ...before, ...autoexec.slice(-1)];
  return `${text}[autoexec]\n${lines.join('\n')}\n`;
}

// DOSBox-X shows its BIOS logo for about a second at every start unless
// `fastbioslogo` is set, and even then it waits at some speeds (between
// about 1600 and 3800 cycles). It boots at BOOT_CYCLES, where it does not,
// and the autoexec sets the run's own speed before the batch file starts:
// the program sees only that speed.
const BOOT_CYCLES = 'fixed 10000';

// The configuration of a run on `core`: machine, memsize, cputype and
// cycles as given (dosbox.conf's own by default), `conf` sections on top;
// `mouse` false leaves out the mouse driver (DOSBox-X only).
function runConf({ core, mouse = true, conf = {}, ...params }) {
  const sections = {};
  // DOSBox-X unmasks the keyboard line whenever INT 16h is asked for a key,
  // which a real BIOS does not do and which would hide a masked line.
  if (core === 'dosboxx') sections.dosbox = { 'unmask keyboard on int 16 read': 'false' };
  if (!mouse) {
    if (core !== 'dosboxx') throw new EmulatorError('only the DOSBox-X core can run without a mouse driver');
    sections.dos = { int33: 'false' };
  }
  let before = [];
  if (core === 'dosboxx') {
    sections.dosbox = { ...sections.dosbox, fastbioslogo: 'true' };
    const cycles = params.cycles ?? loadTemplate().sections.find((s) => s.name === 'cpu').entries.find(([k]) => k === 'cycles')[1];
    const value = checked('cycles', /^\d+$/.test(String(cycles)) ? `fixed ${cycles}` : cycles);
    if (value !== BOOT_CYCLES) {
      before = [`@config -set cpu cycles=${value}`];
      params = { ...params, cycles: BOOT_CYCLES };
    }
  }
  for (const [name, values] of Object.entries(conf)) sections[name] = { ...(sections[name] || {}), ...values };
  return dosboxConf({ ...params, sections, before });
}

module.exports = { CONF_FILE, PARAMETERS, BOOT_CYCLES, parseConf, dosboxConf, runConf };
