'use strict';
// The dosbox configuration of every run: dosbox.conf beside this file, with
// its four parameters (machine, memsize, cputype, cycles) set by key and,
// for special runs, sections added or changed; and what each core needs
// on top of it (its quirks in cores.json). Its cycles are the pack's one
// default speed: defaultCycles() reads it for every part that needs it.

const fs = require('fs');
const path = require('path');
const { EmulatorError } = require('./errors');
const { core: coreEntry, cores } = require('./cores');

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

// The pack's default speed, in emulated instructions a millisecond: the
// fixed cycles of dosbox.conf.
function defaultCycles() {
  const cpu = loadTemplate().sections.find((s) => s.name === 'cpu');
  const cycles = cpu && cpu.entries.find(([k]) => k === 'cycles');
  const m = cycles && /^fixed (\d+)$/.exec(cycles[1]);
  if (!m) throw new EmulatorError(`${CONF_FILE}: no "cycles=fixed N" in its [cpu] section`);
  return Number(m[1]);
}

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


// The configuration of a run on `core`: machine, memsize, cputype and
// cycles as given (dosbox.conf's own by default), `conf` sections on top;
// `mouse` false leaves out the mouse driver (DOSBox-X only).
function runConf({ core, mouse = true, conf = {}, ...params }) {
  const { name, supports, quirks } = coreEntry(core);
  const sections = {};
  const add = (more) => {
    for (const [section, values] of Object.entries(more)) sections[section] = { ...(sections[section] || {}), ...values };
  };
  // e.g. DOSBox-X unmasks the keyboard line whenever INT 16h is asked for a
  // key, which a real BIOS does not do and which would hide a masked line.
  add(quirks.conf || {});
  if (!mouse) {
    if (!supports.withoutMouseDriver) {
      const able = cores().filter((c) => c.supports.withoutMouseDriver).map((c) => c.name);
      throw new EmulatorError(`${name}: only the ${able.join(' or ')} core can run without a mouse driver`);
    }
    add(quirks.withoutMouseDriverConf);
  }
  // DOSBox-X holds every start for about a second on its BIOS logo unless
  // `fastbioslogo` is set, and even then at some speeds (between about 1600
  // and 3800 cycles): it boots at a speed where it does not wait, and the
  // autoexec sets the run's own speed before the batch file starts, so the
  // program sees only that one.
  let before = [];
  if (quirks.fastLogo) {
    add(quirks.fastLogo.conf);
    const cycles = String(params.cycles ?? defaultCycles());
    const value = checked('cycles', /^\d+$/.test(cycles) ? `fixed ${cycles}` : cycles);
    if (value !== quirks.fastLogo.bootCycles) {
      before = [`@config -set cpu cycles=${value}`];
      params = { ...params, cycles: quirks.fastLogo.bootCycles };
    }
  }
  add(conf);
  return dosboxConf({ ...params, sections, before });
}

module.exports = { CONF_FILE, PARAMETERS, parseConf, dosboxConf, runConf, defaultCycles };
