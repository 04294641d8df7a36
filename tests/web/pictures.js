#!/usr/bin/env node
'use strict';
// Makes the README's pictures of the page: docs/web.png (raster at a desk,
// 1280 x 800) and docs/web-phone.png (mousestat on a 390 x 844 touch screen
// at a pixel density of 1, the mouse put in the middle by a finger, the text
// view open).
//
// Usage: node tests/web/pictures.js [OUTDIR]   (default docs/; the .COM
// files come from $DOS_BIN or build/)

const path = require('path');
const { REPO, sleep, launchBrowser, startServer, openPage, waitRunning, cellPoint } = require('../../browser');
const { defaultCycles } = require('../../emulator');

async function main() {
  const out = path.resolve(process.argv[2] || path.join(REPO, 'docs'));
  const server = await startServer();
  const desk = await launchBrowser({ viewport: { width: 1280, height: 800 } });
  const phone = await launchBrowser({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  try {
    {
      const { page } = await openPage(desk.context, `${server.url}#program=raster&cycles=${defaultCycles()}`);
      await waitRunning(page, 'raster');
      await sleep(1500);
      const box = await page.locator('main').boundingBox();
      await page.screenshot({ path: path.join(out, 'web.png'), clip: { ...box, height: Math.min(box.height, 800) } });
    }
    {
      const { page } = await openPage(phone.context, `${server.url}#program=mousestat&cycles=${defaultCycles()}`);
      await waitRunning(page, 'mousestat');
      await sleep(1000);
      await page.getByRole('button', { name: 'Text', exact: true }).tap();
      const p = await cellPoint(page, 40, 12);
      await page.touchscreen.tap(p.x, p.y);
      await sleep(1000);
      await page.screenshot({ path: path.join(out, 'web-phone.png') });
    }
    console.log(`wrote ${path.join(out, 'web.png')} and ${path.join(out, 'web-phone.png')}`);
  } finally {
    await Promise.all([desk.close(), phone.close()]);
    await server.stop();
  }
}

main().catch((e) => {
  console.error(`pictures.js: ${e.stack}`);
  process.exit(1);
});
