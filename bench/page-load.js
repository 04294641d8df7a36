#!/usr/bin/env node
'use strict';
// Measures the page in headless Chromium on each core: the time from the
// start of navigation to the first frame on the canvas and to the program's
// start (input accepted), and the bytes the page loads, over fresh loads
// (the server sends no-store, so every load fetches everything again).
//
// Usage: node bench/page-load.js [LOADS]   (default 5; the .COM files come
// from $DOS_BIN or build/). Prints a Markdown table.

const path = require('path');
const { launchBrowser, startServer, openPage, waitRunning } = require('../browser');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const loads = Number(process.argv[2] || 5);
  const server = await startServer();
  const browser = await launchBrowser({ viewport: { width: 1280, height: 800 } });
  const rows = [];
  try {
    for (const core of ['dosboxx', 'dosbox']) {
      const first = [];
      const started = [];
      let bytes = 0;
      let files = null;
      for (let i = 0; i < loads; i++) {
        const { page } = await openPage(browser.context, `${server.url}#program=raster&cycles=3000&core=${core}`);
        const sizes = new Map();
        // The server gives every file's length; the worker's fetches have
        // no body to read here.
        page.on('response', (r) => {
          const length = Number(r.headers()['content-length']);
          if (r.status() === 200 && length) sizes.set(new URL(r.url()).pathname, length);
        });
        await page.reload(); // the listener sees every response of this load
        const s = await waitRunning(page, 'raster', 60000);
        first.push(s.firstFrameAt);
        started.push(await page.evaluate(() => window.dospack.startedProgramAt));
        bytes = [...sizes.values()].reduce((a, b) => a + b, 0);
        files = [...sizes.entries()].sort((a, b) => b[1] - a[1]);
        await page.close();
      }
      rows.push({ core, first, started, bytes, files });
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  console.log(`| core | first frame (median of ${loads}) | program started | bytes loaded |`);
  console.log('|---|---|---|---|');
  for (const r of rows) {
    console.log(`| ${r.core} | ${(median(r.first) / 1000).toFixed(2)} s (${(Math.min(...r.first) / 1000).toFixed(2)}-${(Math.max(...r.first) / 1000).toFixed(2)}) `
      + `| ${(median(r.started) / 1000).toFixed(2)} s | ${(r.bytes / 1e6).toFixed(2)} MB |`);
  }
  for (const r of rows) {
    console.log(`\n${r.core}: ${r.files.map(([f, n]) => `${path.basename(f) || '/'} ${(n / 1024).toFixed(0)} KiB`).join(', ')}`);
  }
}

main().catch((e) => {
  console.error(`page-load.js: ${e.stack}`);
  process.exit(1);
});
