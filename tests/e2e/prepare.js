'use strict';
// Run once before the test files (ctest runs it as their fixture): checks
// that the programs, the probe and the fixtures are built, and learns each
// core's text font, so that the test files running in
// parallel find all of it ready in EMULATOR_OUT.

const fs = require('fs');
const path = require('path');
const h = require('../../emulator');

(async () => {
  for (const { dos: name } of h.programs()) {
    if (!fs.existsSync(path.join(h.DOS_BIN, name))) {
      throw new Error(`${name} is not in ${h.DOS_BIN}: build the programs first, or set DOS_BIN`);
    }
  }
  try {
    h.emulatorsPackage();
  } catch {
    throw new Error('the npm package emulators is missing: run scripts/setup.sh test (npm ci in emulator/)');
  }
  for (const com of ['PROBE', 'FIXTURE', 'LOADER', 'LEFTOVER']) h.builtCom(`${com}.COM`);
  const cores = process.env.E2E_CORE ? process.env.E2E_CORE.split(',') : h.CORE_IDS;
  for (const core of cores) {
    const font = await h.loadFont(core);
    console.log(`${core}: font of ${new Set(font.glyphs).size} distinct glyphs`);
  }
  process.exit(0);
})().catch((e) => {
  console.error(`prepare: ${e.message}`);
  process.exit(1);
});
