'use strict';
// emulator/config.js: dosbox.conf with a run's parameters and sections,
// and what each core adds.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { parseConf, dosboxConf, runConf } = require('../../emulator/config');

// { section: { key: value } } and the autoexec lines of a configuration text.
function read(text) {
  const { sections, autoexec } = parseConf(text);
  const out = {};
  for (const s of sections) {
    assert.ok(!(s.name in out), `[${s.name}] twice`);
    out[s.name] = Object.fromEntries(s.entries);
    assert.strictEqual(Object.keys(out[s.name]).length, s.entries.length, `a key twice in [${s.name}]`);
  }
  return { sections: out, autoexec };
}

test('the defaults are dosbox.conf\'s, the autoexec last and whole', () => {
  const { sections, autoexec } = read(dosboxConf());
  assert.strictEqual(sections.dosbox.machine, 'vgaonly');
  assert.strictEqual(sections.cpu.cycles, 'fixed 3000');
  assert.deepStrictEqual(autoexec, ['mount c .', 'c:', '_RUN.BAT']);
  assert.match(dosboxConf(), /\n\[autoexec\]\nmount c \.\nc:\n_RUN\.BAT\n$/);
});

test('parameters are set in place: a number of cycles is fixed, other values go as given', () => {
  for (const [params, section, key, want] of [
    [{ cycles: 10000 }, 'cpu', 'cycles', 'fixed 10000'],
    [{ cycles: '250' }, 'cpu', 'cycles', 'fixed 250'],
    [{ cycles: 'max' }, 'cpu', 'cycles', 'max'],
    [{ machine: 'svga_s3' }, 'dosbox', 'machine', 'svga_s3'],
    [{ memsize: 1 }, 'dosbox', 'memsize', '1'],
    [{ cputype: '386' }, 'cpu', 'cputype', '386'],
    [{ cycles: undefined }, 'cpu', 'cycles', 'fixed 3000'],
  ]) {
    assert.strictEqual(read(dosboxConf(params)).sections[section][key], want, JSON.stringify(params));
  }
});

test('sections add keys and sections or change them, never twice', () => {
  const { sections } = read(dosboxConf({ sections: { dos: { int33: 'false' }, cpu: { core: 'simple' } } }));
  assert.strictEqual(sections.dos.int33, 'false');
  assert.strictEqual(sections.cpu.core, 'simple');
  assert.strictEqual(sections.cpu.cycles, 'fixed 3000');
});

test('an unknown parameter and a value that would break the file are refused', () => {
  assert.throws(() => dosboxConf({ cores: 2 }), /no parameter cores/);
  for (const bad of [{ cycles: 'fixed 1\n[autoexec]' }, { machine: '' }, { sections: { 'dos]': { a: 'b' } } },
    { sections: { dos: { 'a\nb': 'c' } } }, { sections: { dos: { a: '[x]' } } }]) {
    assert.throws(() => dosboxConf(bad), /bad value/, JSON.stringify(bad));
  }
  assert.throws(() => parseConf('[dos]\nno equals sign here\n'), /cannot read the line/);
});

test('runConf: DOSBox-X keeps a masked keyboard line masked and can go without a mouse driver; DOSBox cannot', () => {
  const x = read(runConf({ core: 'dosboxx', cycles: 1000, conf: { dosbox: { memsize: '4' } } })).sections;
  assert.strictEqual(x.dosbox['unmask keyboard on int 16 read'], 'false');
  assert.strictEqual(x.dosbox.memsize, '4');
  assert.strictEqual(x.dos, undefined);
  assert.strictEqual(read(runConf({ core: 'dosboxx', mouse: false })).sections.dos.int33, 'false');
  const plain = read(runConf({ core: 'dosbox' })).sections;
  assert.strictEqual(plain.dosbox['unmask keyboard on int 16 read'], undefined);
  assert.throws(() => runConf({ core: 'dosbox', mouse: false }), /only the DOSBox-X core/);
});

// DOSBox-X boots at a speed where fastbioslogo skips the logo's wait, and
// the autoexec sets the run's speed before the batch file runs the program.
test('runConf: DOSBox-X boots at 10000 cycles without the logo wait and sets the run\'s speed before _RUN.BAT', () => {
  for (const [cycles, set] of [[1000, 'fixed 1000'], [3000, 'fixed 3000'], [30000, 'fixed 30000'], ['max', 'max'], [undefined, 'fixed 3000']]) {
    const conf = read(runConf({ core: 'dosboxx', cycles }));
    assert.strictEqual(conf.sections.dosbox.fastbioslogo, 'true', String(cycles));
    assert.strictEqual(conf.sections.cpu.cycles, 'fixed 10000', String(cycles));
    assert.deepEqual(conf.autoexec.slice(-2), [`@config -set cpu cycles=${set}`, '_RUN.BAT'], String(cycles));
  }
  assert.deepEqual(read(runConf({ core: 'dosboxx', cycles: 10000 })).autoexec.slice(-2), ['c:', '_RUN.BAT']);
  const plain = read(runConf({ core: 'dosbox', cycles: 1000 }));
  assert.strictEqual(plain.sections.cpu.cycles, 'fixed 1000');
  assert.strictEqual(plain.sections.dosbox.fastbioslogo, undefined);
  assert.deepEqual(plain.autoexec.slice(-2), ['c:', '_RUN.BAT']);
});
