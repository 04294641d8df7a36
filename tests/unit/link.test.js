'use strict';
// web/link.mjs: the page's settings in its link.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { readLink, linkHash } = require('../../web/link.mjs');

const CHOICES = {
  programs: ['mousestat', 'raster', 'farewell'], cycles: [1000, 3000, 10000], cores: ['dosboxx', 'dosbox'],
  defaultCycles: 3000, defaultCore: 'dosboxx',
};

test('a link names the program, speed and core; what is missing or unknown takes its default', () => {
  for (const [hash, want] of [
    ['', ['mousestat', 3000, 'dosboxx']],
    ['#program=raster&cycles=10000', ['raster', 10000, 'dosboxx']],
    ['#program=farewell&cycles=1000&core=dosbox', ['farewell', 1000, 'dosbox']],
    ['#raster', ['raster', 3000, 'dosboxx']],
    ['#program=doom&cycles=2999&core=qemu', ['mousestat', 3000, 'dosboxx']],
    ['#cycles=abc&core=', ['mousestat', 3000, 'dosboxx']],
    ['#program=toString&cycles=constructor', ['mousestat', 3000, 'dosboxx']],
  ]) {
    const s = readLink(hash, CHOICES);
    assert.deepEqual([s.program, s.cycles, s.core], want, hash);
  }
});

test('a written link reads back as the same settings, the default core left out', () => {
  for (const settings of [
    { program: 'raster', cycles: 10000, core: 'dosboxx' },
    { program: 'farewell', cycles: 1000, core: 'dosbox' },
  ]) {
    const hash = linkHash(settings, CHOICES);
    assert.strictEqual(hash.includes('core='), settings.core !== 'dosboxx', hash);
    assert.deepEqual(readLink(hash, CHOICES), settings);
  }
  assert.strictEqual(linkHash({ program: 'raster', cycles: 3000, core: 'dosboxx' }, CHOICES), '#program=raster&cycles=3000');
});
