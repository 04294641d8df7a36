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

for (const { com: dos, firstScreen } of Object.values(c.plainRuns())) {
  const bundle = bundleName(dos);
  c.coreTest(`${bundle} starts ${dos}`, async (t, core) => {
    const s = await h.openSession(core, [Uint8Array.from(fs.readFileSync(path.join(DIST, bundle)))], bundle);
    try {
      await firstScreen(s);
    } catch (e) {
      const png = s.saveFrame(`${bundle}-${core}`);
      if (png) e.message += `\nlast frame: ${png}`;
      throw e;
    } finally {
      await s.close();
    }
  });
}
