'use strict';
// What the tests of the release files share: where scripts/dist.sh wrote
// them and what it names them.
//
// DIST_DIR: that folder (ctest: build/dist, which dist_make fills).

const fs = require('fs');
const path = require('path');

const REPO = path.resolve(__dirname, '../..');
const DIST = path.resolve(process.env.DIST_DIR || path.join(REPO, 'build/dist'));
const VERSION = fs.readFileSync(path.join(REPO, 'VERSION'), 'utf8').trim();
const ARCHIVE = `dospack-${VERSION}.zip`;
const IMAGE = 'dospack.img';

// The player bundle of a program: RASTER.COM's is RASTER.jsdos.
const bundleName = (dos) => dos.replace(/\.COM$/, '.jsdos');

module.exports = { DIST, VERSION, ARCHIVE, IMAGE, bundleName };
