'use strict';
// Numbers on the Node commands' lines: whole numbers (seconds may have a
// fraction) within the documented range, or the usage and status 2.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { spawnSync } = require('child_process');
const { wholeNumber, seconds } = require('../../emulator/numbers');

const REPO = path.resolve(__dirname, '..', '..');

test('wholeNumber and seconds take plain decimal digits within the range, nothing else', () => {
  for (const [text, value] of [
    ['0', 0], ['1', 1], ['65535', 65535], ['007', 7],
    ['65536', null], ['18446744073709551617', null], ['99999999999999999999999', null],
    ['-1', null], ['+1', null], ['1e3', null], ['0x10', null], [' 1', null], ['1 ', null], ['', null], ['1.0', null], [undefined, null],
  ]) {
    assert.equal(wholeNumber(text, 0, 65535), value, JSON.stringify(text));
  }
  for (const [text, value] of [['0', 0], ['1.5', 1.5], ['3600', 3600], ['3600.5', null], ['.5', null], ['1.', null], ['1e2', null], ['99999999999999999999', null]]) {
    assert.equal(seconds(text, 0, 3600), value, JSON.stringify(text));
  }
});

test('the Node commands refuse a number out of range with the usage and status 2', () => {
  for (const [args, message] of [
    [['web/serve.js', '--port', '18446744073709551617'], /bad port: 18446744073709551617 \(a whole number from 0 to 65535\)\nusage:/],
    [['web/serve.js', '--port', '-1'], /usage:/],
    [['emulator/shot.js', 'X.COM', 'x.png', '99999999999999999999'], /not a number of seconds from 0 to 3600: 99999999999999999999\nusage:/],
    [['emulator/shot.js', 'X.COM', 'x.png', '3', '18446744073709551617'], /not a number of cycles from 1 to 1000000: 18446744073709551617\nusage:/],
    [['emulator/shot.js', 'X.COM', 'x.png', '3', '0'], /not a number of cycles/],
    [['bench/bench.js', '--refs', 'x', '--cycles', '3000,1e4'], /--cycles: not whole numbers from 1 to 1000000: 3000,1e4\nusage:/],
    [['bench/page-load.js', '0'], /LOADS is a whole number from 1 to 100, not 0\nusage:/],
  ]) {
    const r = spawnSync(process.execPath, args, { cwd: REPO, encoding: 'utf8', timeout: 20000 });
    assert.equal(r.status, 2, `${args.join(' ')}: ${r.stderr}`);
    assert.match(r.stderr, message, args.join(' '));
  }
});
