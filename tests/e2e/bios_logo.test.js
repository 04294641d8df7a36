'use strict';
// The start of a run at each speed the page offers: DOSBox-X shows no BIOS
// logo, which would hold every start for about a second (the DOSBox core
// has none to begin with). That the run then goes at its own speed shows
// in the bench's figures, the same as before.

const assert = require('node:assert/strict');
const h = require('../../emulator');
const c = require('./checks');
const { SPEEDS } = require('../../web/build');

// The logo is the one 640 x 480 screen DOSBox-X shows before DOS starts.
const LOGO = '640x480';

for (const { cycles } of SPEEDS) {
  c.coreTest(`at ${cycles} cycles the batch file starts with no BIOS logo shown before it`, async (t, core) => {
    const s = await h.openSession(core, [
      h.runConf({ core, cycles }),
      { path: '_RUN.BAT', contents: Buffer.from('@echo off\r\necho x>STARTED.TXT\r\n:hold\r\npause>nul\r\ngoto hold\r\n', 'latin1') },
    ], `boot at ${cycles}`);
    try {
      const screens = new Set();
      const seen = (f) => screens.add(`${f.width}x${f.height}`);
      if (s.frame) seen(s.frame);
      s.onFrame(seen);
      await s.waitFile('STARTED.TXT');
      assert.ok(!screens.has(LOGO), `the BIOS logo showed before the batch file ran (screens ${[...screens].join(', ')})`);
    } finally {
      await s.close();
    }
  });
}
