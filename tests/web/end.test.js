'use strict';
// The page's batch file in the emulator's worker, as the page runs it:
// once its end file shows, the worker has already sent the program's last
// screen (it sends frames in order with its answers), so a page that stops
// the emulator on seeing the end keeps that screen. farewell ends with a
// change of video mode, its pixel field and then its closing line in text
// mode, and both cores go on drawing in the old mode's size for a while of
// their own time after it. The end file is looked for as often as the
// worker answers here (the page looks every 250 ms), on both cores.
//
// DOS_BIN names the folder with the built .COM files (default build/).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');

const { launchBrowser, startServer, openChecked, screenFont } = require('../../browser');
const { loadFont, decodeText } = require('../../emulator');
const { FAREWELL_TEXT } = require('../texts');

let server;
let browser;

before(async () => {
  [server, browser] = await Promise.all([startServer(), launchBrowser(), screenFont(), loadFont('dosbox')]);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The built name of the page's module NAME.js.
const built = (name) => fs.readdirSync(server.out).find((f) => new RegExp(`^${name}\\.[0-9a-f]{12}\\.js$`).test(f));

// Runs farewell on `core` in the page's tab, ends it with Space, and
// returns its exit code and the last frame the worker had sent when the
// end file first showed.
function endOnce(page, core) {
  return page.evaluate(async ({ batchUrl, packUrl, core }) => {
    const { runFiles, START_FILE, END_FILE, exitCodeOf } = await import(batchUrl);
    const pack = (await import(packUrl)).default;
    const com = new Uint8Array(await (await fetch(Object.values(pack.programs).find((p) => p.file === 'FAREWELL.COM').url)).arrayBuffer());
    const init = [{ dosboxConf: pack.dosboxConfs[`${core}/30000`], jsdosConf: { version: '8' } }, ...runFiles('FAREWELL.COM', com)];
    const ci = await (core === 'dosbox' ? emulators.dosboxWorker(init) : emulators.dosboxXWorker(init));
    let last = null;
    ci.events().onFrame((rgb) => { last = { width: ci.width(), height: ci.height(), rgb: rgb.slice(0, ci.width() * ci.height() * 3) }; });
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const shows = async (name) => (await ci.fsTree()).nodes.some((n) => n.name.toUpperCase() === name);
    // As often as the worker answers.
    const until = async (check, what) => {
      for (const end = Date.now() + 20000; !(await check());) {
        if (Date.now() > end) throw new Error(`no ${what}`);
      }
    };
    try {
      await until(async () => (await shows(START_FILE)) && last?.width === 640, 'pixel field');
      ci.sendKeyEvent(32, true);
      await sleep(150);
      ci.sendKeyEvent(32, false);
      let code = null;
      let frame = null;
      await until(async () => {
        if (!(await shows(END_FILE))) return false;
        frame = last;
        code = exitCodeOf(await ci.fsReadFile(END_FILE));
        return code !== null;
      }, 'end file');
      let bin = '';
      for (const b of frame.rgb) bin += String.fromCharCode(b);
      return { code, width: frame.width, height: frame.height, rgb: btoa(bin) };
    } finally {
      await ci.exit();
    }
  }, { batchUrl: `./${built('batch')}`, packUrl: `./${built('pack')}`, core });
}

for (const core of ['dosboxx', 'dosbox']) {
  test(`${core}: when the end file shows, the worker has sent farewell's closing line`, async (t) => {
    const font = await loadFont(core);
    // A page of the site with a tab of its own; its player plays mousestat.
    const { page } = await openChecked(t, browser.context, `${server.url}#program=mousestat`);
    for (let i = 0; i < 3; i++) {
      const { code, width, height, rgb } = await endOnce(page, core);
      assert.equal(code, 0);
      assert.equal(`${width}x${height}`, '720x400', `run ${i + 1}: the last frame is still the pixel field`);
      const { rows } = decodeText({ width, height, rgb: Buffer.from(rgb, 'base64') }, font);
      assert.ok(rows[0].startsWith(FAREWELL_TEXT), `run ${i + 1}: ${rows[0]}`);
    }
  });
}
