#!/usr/bin/env node
'use strict';
// Writes web/font.json: the emulator's 9 x 16 text font, which the page's
// text view reads the screen with. The emulator layer learns it from a
// session of the default core (both cores draw the same font); the page's
// tests check that the file still matches the emulator's.
//
// Usage: node web/learn-font.js     (needs the build's probe: cmake --build build)

const fs = require('fs');
const path = require('path');
const { loadFont, emulatorsPackage, PAGE_CORE } = require('../emulator');
const { packGlyphs } = require('./view.mjs');

const FILE = path.join(__dirname, 'font.json');

async function main() {
  const font = await loadFont(PAGE_CORE);  // the page's font: its default core's
  const { version } = emulatorsPackage();
  const glyphs = packGlyphs(font.glyphs);
  fs.writeFileSync(FILE, `${JSON.stringify({ emulators: version, glyphs }, null, 1)}\n`);
  console.log(`wrote ${FILE}: the font of emulators ${version}`);
}

main().then(() => process.exit(0), (e) => {
  console.error(`learn-font.js: ${e.message}`);
  process.exit(1);
});
