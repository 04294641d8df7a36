'use strict';
// The release files of scripts/dist.sh: what the archive holds and how a
// DOS reader sees its texts, the floppy image, and that the same commit
// gives the same bytes.
//
// DIST_DIR: the files made by the ctest fixture (default build/dist);
// DOS_BIN: the .COM files they were made from (default build/).

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { readZip } = require('./zip');
const { DIST, VERSION, ARCHIVE, IMAGE, bundleName } = require('./release');

const REPO = path.resolve(__dirname, '../..');
const DIST_SH = path.join(REPO, 'scripts/dist.sh');
const { programs, dosboxConf, DOS_BIN } = require('../../emulator');

const PROGRAMS = programs().map((p) => p.dos);
const LOADER = 'DOSBOOT.BIN'; // the floppy's boot sector and loader (loader/)
const FILES = [...PROGRAMS, 'README.TXT', 'FILE_ID.DIZ', 'DOSBOX.CFG'];
const EPOCH = Number(process.env.SOURCE_DATE_EPOCH
  || execFileSync('git', ['-C', REPO, 'log', '-1', '--format=%ct'], { encoding: 'utf8' }).trim());

const archive = () => readZip(fs.readFileSync(path.join(DIST, ARCHIVE)));
const entry = (name) => archive().find((e) => e.name === name);

// The lines of a DOS text; throws at the first byte or line end a DOS
// reader would trip over.
function dosLines(name, data) {
  const text = data.toString('latin1');
  const bad = [...text].findIndex((ch) => ch !== '\r' && ch !== '\n' && (ch < ' ' || ch > '~'));
  assert.equal(bad, -1, `${name}: byte ${bad} is ${JSON.stringify(text[bad])}, not plain printable ASCII`);
  assert.ok(text.endsWith('\r\n'), `${name}: the last line has no CR LF`);
  const lines = text.slice(0, -2).split('\r\n');
  const loose = lines.findIndex((l) => /[\r\n]/.test(l));
  assert.equal(loose, -1, `${name}: line ${loose + 1} has a CR or LF that is not part of a CR LF`);
  return lines;
}

function widest(lines) {
  return lines.reduce((w, l, i) => (l.length > w.width ? { width: l.length, line: i + 1 } : w), { width: 0, line: 0 });
}

test('the archive: the programs, the two texts and DOSBOX.CFG under 8.3 upper-case names, with the commit\'s time', () => {
  const entries = archive();
  assert.deepEqual(entries.map((e) => e.name).sort(), [...FILES].sort());
  for (const e of entries) {
    assert.match(e.name, /^[A-Z0-9_-]{1,8}\.[A-Z0-9_-]{1,3}$/, `${e.name}: not an 8.3 upper-case name`);
    assert.ok([0, 8].includes(e.method), `${e.name}: compression method ${e.method}`);
    // DOS times count in steps of 2 seconds.
    assert.equal(e.time, EPOCH - (EPOCH % 2), `${e.name}: stored at ${new Date(e.time * 1000).toISOString()}, `
      + `expected the commit's ${new Date(EPOCH * 1000).toISOString()}`);
    assert.equal(e.extra.length, 0, `${e.name}: carries extra fields (owner, Unix times) of the machine that built it`);
  }
  for (const com of PROGRAMS) {
    assert.ok(entry(com).data.equals(fs.readFileSync(path.join(DOS_BIN, com))), `${com} differs from the built one`);
  }
});

test('README.TXT and FILE_ID.DIZ: CR LF, plain ASCII, their widths, the name and version first', () => {
  const readme = dosLines('README.TXT', entry('README.TXT').data);
  const w = widest(readme);
  assert.ok(w.width <= 79, `README.TXT line ${w.line} is ${w.width} columns wide, more than 79`);
  assert.equal(readme[0], `DOSPACK ${VERSION}`);
  for (const com of PROGRAMS) assert.ok(readme.some((l) => l.includes(com)), `README.TXT says nothing of ${com}`);

  const diz = dosLines('FILE_ID.DIZ', entry('FILE_ID.DIZ').data);
  assert.ok(diz.length <= 10, `FILE_ID.DIZ has ${diz.length} lines, more than 10`);
  const d = widest(diz);
  assert.ok(d.width <= 45, `FILE_ID.DIZ line ${d.line} is ${d.width} characters, more than 45`);
  assert.equal(diz[0], `DOSPACK ${VERSION}`);
});

test('DOSBOX.CFG: the pack\'s dosbox configuration, its autoexec leaving the prompt on C:, after a few lines on how to use it', () => {
  const lines = dosLines('DOSBOX.CFG', entry('DOSBOX.CFG').data);
  const said = lines.filter((l) => l.startsWith('#'));
  assert.ok(said.length && lines.slice(0, said.length).every((l) => l.startsWith('#')), 'the comment comes first');
  assert.ok(widest(lines).width <= 79, 'DOSBOX.CFG is wider than 79 columns');
  assert.match(said.join(' '), new RegExp(`^# DOSPACK ${VERSION.replaceAll('.', '\\.')}: .*dosbox -conf DOSBOX\\.CFG.*machine=vgaonly`));
  // The settings of every other run (machine=vgaonly among them), then
  // nothing after mount and c:.
  assert.equal(`${lines.slice(said.length).join('\n')}\n`, dosboxConf().replace(/^_RUN\.BAT\n/m, ''));
  assert.match(lines.at(-1), /^c:$/);
});

test('the floppy image: a 1.44 MB FAT disk that lists the same files with the same contents', () => {
  const img = path.join(DIST, IMAGE);
  const disk = fs.readFileSync(img);
  assert.equal(disk.length, 1474560);
  assert.equal(disk.readUInt16LE(510), 0xaa55, 'no boot sector signature');
  assert.equal(disk.readUInt16LE(19), 2880, 'the boot sector does not give 2880 sectors');
  const env = { ...process.env, MTOOLS_SKIP_CHECK: '1', MTOOLSRC: '/dev/null' };
  const listing = execFileSync('mdir', ['-b', '-i', img, '::'], { encoding: 'latin1', env });
  assert.deepEqual(listing.split('\n').filter(Boolean).map((l) => l.replace(/^::\//, '')).sort(), [...FILES].sort());
  const zipped = archive();
  for (const name of FILES) {
    const data = execFileSync('mtype', ['-i', img, `::${name}`], { env, maxBuffer: 1 << 20 });
    assert.ok(data.equals(zipped.find((e) => e.name === name).data), `${name} on the floppy differs from the archive's`);
  }
});

// fsck.fat -n: checks only, changes nothing; where dosfstools is missing
// the check says so instead of passing.
test('the floppy image boots: the loader\'s boot sector under the disk\'s parameters, the loader in the reserved sectors, and fsck.fat finds nothing wrong', () => {
  const disk = fs.readFileSync(path.join(DIST, IMAGE));
  const loader = fs.readFileSync(path.join(DOS_BIN, LOADER));
  const loaderSectors = loader.length / 512 - 1;
  // The jump and the code after the BPB (offset 3Eh on) are the loader's;
  // the BPB in between is the disk's, 1 + the loader's sectors reserved.
  assert.ok(disk.subarray(0, 3).equals(loader.subarray(0, 3)), 'the boot sector\'s jump is not the loader\'s');
  assert.ok(disk.subarray(0x3e, 512).equals(loader.subarray(0x3e, 512)), 'the boot sector\'s code is not the loader\'s');
  assert.equal(disk.readUInt16LE(14), 1 + loaderSectors, 'reserved sectors');
  assert.equal(disk[0x26], 0x29, 'no extended boot signature');
  assert.ok(disk.subarray(512, loader.length).equals(loader.subarray(512)), 'the reserved sectors do not hold the loader');
  // fsck.fat lives in /usr/sbin, which a user's PATH may leave out.
  const fsck = spawnSync('fsck.fat', ['-n', path.join(DIST, IMAGE)],
    { encoding: 'utf8', env: { ...process.env, PATH: `${process.env.PATH}:/usr/sbin:/sbin` } });
  assert.ok(!fsck.error, `fsck.fat cannot run (${fsck.error?.code}): Debian package dosfstools, which scripts/setup.sh test installs`);
  assert.equal(fsck.status, 0, `fsck.fat -n:\n${fsck.stdout}${fsck.stderr}`);
});

test('a second build of the same commit, elsewhere, at another time and time zone, gives the same bytes', () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dist-again-'));
  try {
    // The programs as another checkout would have them: other file times,
    // other permissions.
    const bin = path.join(tmp, 'bin');
    fs.mkdirSync(bin);
    for (const file of [...PROGRAMS, LOADER]) {
      fs.copyFileSync(path.join(DOS_BIN, file), path.join(bin, file));
      fs.chmodSync(path.join(bin, file), 0o700);
    }
    const out = path.join(tmp, 'out');
    execFileSync(DIST_SH, ['--bin', bin, '--out', out], {
      env: { ...process.env, TZ: 'America/New_York' }, stdio: ['ignore', 'ignore', 'pipe'],
    });
    const made = fs.readdirSync(DIST).sort();
    assert.deepEqual(fs.readdirSync(out).sort(), made);
    for (const f of made) {
      assert.ok(fs.readFileSync(path.join(out, f)).equals(fs.readFileSync(path.join(DIST, f))), `${f} differs between the two builds`);
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test('a player bundle per program: the program and the pack\'s dosbox configuration, which starts it', () => {
  for (const com of PROGRAMS) {
    const name = bundleName(com);
    const entries = readZip(fs.readFileSync(path.join(DIST, name)));
    assert.deepEqual(entries.filter((e) => !e.isDir).map((e) => e.name).sort(), ['.jsdos/dosbox.conf', com].sort(), name);
    assert.ok(entries.find((e) => e.name === com).data.equals(fs.readFileSync(path.join(DOS_BIN, com))), `${name}: ${com} differs from the built one`);
    // The settings of every other run; the autoexec starts the program
    // where the headless runs start their batch file.
    const conf = entries.find((e) => e.name === '.jsdos/dosbox.conf').data.toString('latin1');
    assert.equal(conf, dosboxConf().replace(/^_RUN\.BAT$/m, com), `${name}: .jsdos/dosbox.conf`);
  }
});

test('dist.sh refuses, with the reason, programs that are not built and unknown arguments', () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dist-empty-'));
  try {
    const missing = spawnSync(DIST_SH, ['--bin', tmp, '--out', path.join(tmp, 'out')], { encoding: 'utf8' });
    assert.equal(missing.status, 1);
    assert.match(missing.stderr, new RegExp(`${PROGRAMS[0].replace('.', '\\.')} is missing`));
    assert.ok(!fs.existsSync(path.join(tmp, 'out')), 'a failed build left an output folder');
    const bad = spawnSync(DIST_SH, ['--bogus'], { encoding: 'utf8' });
    assert.equal(bad.status, 2);
    assert.match(bad.stderr, /usage/);
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
