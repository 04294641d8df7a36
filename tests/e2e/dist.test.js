'use strict';
// The release files in the emulator: the programs taken out of the
// archive, and the floppy image mounted as drive A:.
//
// DIST_DIR: where scripts/dist.sh wrote them (ctest: build/dist).

const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('../../emulator');
const c = require('./checks');
const { readZip } = require('../dist/zip');
const { DIST, ARCHIVE, IMAGE } = require('../dist/release');

const archive = readZip(fs.readFileSync(path.join(DIST, ARCHIVE)));

for (const prog of Object.values(c.plainRuns())) {
  c.coreTest(`${prog.com} out of the archive runs and ends as built`, async (t, core) => {
    const entry = archive.find((e) => e.name === prog.com);
    assert.ok(entry, `${prog.com} is not in the archive`);
    const r = await h.runProgram({ core, com: { path: prog.com, contents: entry.data }, during: prog.drive });
    c.expectState(r.state, prog.want, `${prog.com} from the archive`);
  });
}

c.coreTest('the floppy image mounts as A:, lists the files and RASTER.COM runs from it', async (t, core) => {
  const image = fs.readFileSync(path.join(DIST, IMAGE));
  // Nothing but the image on C:, so the program can only come from A:.
  const s = await h.startSession({
    core,
    label: 'floppy image',
    files: [{ path: 'DOSPACK.IMG', contents: image }],
    batch: ['@echo off', 'IMGMOUNT A DOSPACK.IMG -t floppy', 'DIR A: > DIR.TXT', 'PROBE S B1.BIN', 'A:\\RASTER.COM', 'PROBE S A1.BIN'],
  });
  try {
    await h.waitState(s, 'B1.BIN');
    const listing = Buffer.from(await s.readFile('DIR.TXT')).toString('latin1');
    for (const name of archive.map((e) => e.name)) {
      const [base, ext] = name.split('.');
      assert.match(listing, new RegExp(`${base}\\s+${ext}\\b`), `DIR A: does not list ${name}:\n${listing}`);
    }
    await c.plainRuns().raster.drive(s);
    c.expectState(await h.waitState(s, 'A1.BIN'), c.plainRuns().raster.want, 'RASTER.COM run from the floppy');
  } finally {
    await s.close();
  }
});

// The floppy booted on a processor older than the 386 (DOSBox-X's BOOT
// A:, its BIOS reading the image): the loader says so and stops, before
// the menu; on a 386 the same boot shows the menu (as on QEMU and Bochs,
// boot.test.js), and farewell chosen there ends back at it.
c.coreTest('the floppy image booted on an 8086 and a 286: the loader says it needs a 386 and stops; on a 386 the menu runs farewell', {
  skip: (core) => !h.core(core).supports.olderProcessors && `the ${h.coreName(core)} core emulates no processor older than the 386`,
}, async (t, core) => {
  const image = fs.readFileSync(path.join(DIST, IMAGE));
  const refusal = /DOSPACK needs a 386 or later processor; this PC has an older one\. *\nThe programs cannot run here\./;
  const menu = /Press the number of a program to run it\./;
  for (const cputype of ['8086', '286', '386']) {
    const s = await h.startSession({
      core,
      cputype,
      label: `floppy image booted on a ${cputype}`,
      files: [{ path: 'DOSPACK.IMG', contents: image }],
      batch: ['@echo off', 'IMGMOUNT A DOSPACK.IMG -t floppy', 'BOOT A:'],
    });
    try {
      const older = cputype !== '386';
      const screen = await h.waitText(s, older ? refusal : menu, { timeout: 30000 });
      assert.doesNotMatch(screen.text, older ? menu : refusal, `on a ${cputype}`);
      if (!older) {
        const key = String(h.programs().findIndex((p) => p.dos === 'FAREWELL.COM') + 1);
        await s.key(h.KEY[`Digit${key}`]);
        await s.waitFrame((f) => f.width === 640, { timeout: 30000, what: 'farewell\'s pixel field' });
        await s.key(h.KEY.Space);
        await h.waitText(s, /FAREWELL\.COM ended with exit code 0 \(INT 21h AH=4Ch\)\./, { timeout: 60000 });
      }
    } finally {
      await s.close();
    }
  }
});
