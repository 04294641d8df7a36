'use strict';
// The player bundles of dist/ (NAME.jsdos): each loaded into the emulators
// package the way a player page loads it, with nothing but the bundle, and
// its program's first screen on show.
//
// DIST_DIR: where scripts/dist.sh wrote them (ctest: build/dist).

const fs = require('fs');
const path = require('path');
const h = require('../../emulator');
const c = require('./checks');
const { DIST, bundleName } = require('../dist/release');

// What each program shows once it runs.
const FIRST_SCREEN = {
  raster: (s) => c.waitTitle(s),
  mousestat: (s) => c.waitRows(s, [[1, c.MOUSE_ROW1.true], [2, c.MOUSE_ROW2]], 'the status screen')
    .then(() => h.waitText(s, /^X = \d+ *\nY = \d+ *\nBUTTONS = NONE/m, { timeout: 10000 })),
  farewell: (s) => c.finishedField(s),
};

for (const { name, dos } of h.programs()) {
  const bundle = bundleName(dos);
  c.coreTest(`${bundle} starts ${dos}`, async (t, core) => {
    const s = await h.openSession(core, [Uint8Array.from(fs.readFileSync(path.join(DIST, bundle)))], bundle);
    try {
      await FIRST_SCREEN[name](s);
    } catch (e) {
      const png = s.saveFrame(`${bundle}-${core}`);
      if (png) e.message += `\nlast frame: ${png}`;
      throw e;
    } finally {
      await s.close();
    }
  });
}
