#!/usr/bin/env node
'use strict';
// Measures loading the page in headless Chromium (1280 x 800), on each core,
// over the loopback and over a throttled network (10 Mbit/s both ways, 40 ms
// latency, through CDP): a cold visit (a fresh browser profile), a second
// visit in a new tab of the same browser once the page's service worker
// keeps what the first loaded, and a visit offline after it. For each
// visit: the time from the start of navigation to the program's first
// frame (the first raster's bars are on the canvas: the figure), to the
// emulator's first frame and to the batch file's sign that the program
// started (polled), every response the tab saw (and how many
// the service worker gave), the requests the server answered and the bytes
// that went over the wire both ways, headers included, until the program
// started and in all once the visit has settled (3 s later: the service
// worker filling its cache, the browser asking whether sw.js changed).
//
// Usage: node bench/page-load.js [LOADS]   (1 to 100, default 3 of each; the .COM
// files come from $DOS_BIN or build/). Prints Markdown tables.

const path = require('path');
const { wholeNumber } = require('../emulator/numbers');
const { cores, defaultCycles } = require('../emulator');
const {
  sleep, waitFor, launchBrowser, startCountingServer, openWatched, waitKept, waitRunning, THROTTLED,
} = require('../browser');

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const NETWORKS = [['loopback', undefined], ['10 Mbit/s, 40 ms', THROTTLED]];
const CORES = cores().map((c) => c.id);
const OFFLINE = { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };

// Records on the page when the canvas first shows raster's bars: down the
// screen's left edge, blues of many levels (a gradient), which neither the
// BIOS nor DOS draws (their blue is one level).
function watchProgramFrame() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function putImageData(image, ...rest) {
    const result = put.call(this, image, ...rest);
    if (window.programFrameAt === undefined && this.canvas.id === 'screen') {
      const { data, width, height } = image;
      const blues = new Set();
      for (let y = 0; y < height; y++) {
        const i = (y * width + 2) * 4;
        if (data[i + 2] > 0 && data[i] < 48 && data[i + 1] < 48) blues.add(data[i + 2]);
      }
      if (blues.size >= 8) window.programFrameAt = performance.now();
    }
    return result;
  };
}

// One visit of url in a new tab: times, responses and what the server sent.
async function visit(browser, server, url, network) {
  const before = { bytes: server.bytes(), requests: server.requests().length };
  const { page, seen } = await openWatched(browser.context, url, { network, init: watchProgramFrame });
  const s = await waitRunning(page, 'raster', 120000);
  const started = await page.evaluate(() => window.dospack.startedProgramAt);
  const program = await waitFor(() => page.evaluate(() => window.programFrameAt), { timeoutMs: 30000, what: "raster's bars" });
  const answered = server.requests().slice(before.requests);
  const bytes = server.bytes() - before.bytes;
  await sleep(3000);
  return {
    page,
    program,
    first: s.firstFrameAt,
    started,
    responses: seen.responses.length,
    fromWorker: seen.responses.filter((r) => r.from === 'service worker').length,
    requests: answered,
    bytes,
    settled: server.requests().slice(before.requests),
    settledBytes: server.bytes() - before.bytes,
  };
}

async function main() {
  const loads = wholeNumber(process.argv[2] || '3', 1, 100);
  if (loads === null || process.argv.length > 3) {
    console.error(`page-load.js: LOADS is a whole number from 1 to 100, not ${process.argv.slice(2).join(' ')}\nusage: node bench/page-load.js [LOADS]`);
    process.exit(2);
  }
  const server = await startCountingServer();
  const results = [];
  try {
    for (const core of CORES) {
      for (const [networkName, network] of NETWORKS) {
        const cold = [];
        const second = [];
        const offline = [];
        for (let i = 0; i < loads; i++) {
          const browser = await launchBrowser({ viewport: { width: 1280, height: 800 }, serviceWorkers: 'allow' });
          try {
            const url = `${server.url}#program=raster&cycles=${defaultCycles()}&core=${core}`;
            const first = await visit(browser, server, url, network);
            await waitKept(first.page);
            await first.page.close();
            cold.push(first);
            const again = await visit(browser, server, url, network);
            await again.page.close();
            second.push(again);
            const away = await visit(browser, server, url, OFFLINE);
            await away.page.close();
            offline.push(away);
          } finally {
            await browser.close();
          }
        }
        results.push({ core, networkName, cold, second, offline });
      }
    }
  } finally {
    await server.stop();
  }
  const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
  const size = (n) => (n >= 1e5 ? `${(n / 1e6).toFixed(2)} MB` : `${n} bytes`);
  console.log(`| core | network | visit | program's first frame (median of ${loads}) | emulator's first frame | program started (polled) | responses (from the service worker) | requests answered | bytes over the wire | in all, settled |`);
  console.log('|---|---|---|---|---|---|---|---|---|---|');
  for (const r of results) {
    for (const [name, runs] of [['cold', r.cold], ['second', r.second], ['offline', r.offline]]) {
      const m = runs[0];
      console.log(`| ${r.core} | ${name === 'offline' ? 'none' : r.networkName} | ${name} | ${s(median(runs.map((x) => x.program)))} `
        + `| ${s(median(runs.map((x) => x.first)))} | ${s(median(runs.map((x) => x.started)))} `
        + `| ${median(runs.map((x) => x.responses))} (${median(runs.map((x) => x.fromWorker))}) | ${median(runs.map((x) => x.requests.length))} `
        + `| ${size(median(runs.map((x) => x.bytes)))} | ${median(runs.map((x) => x.settled.length))} requests, ${size(median(runs.map((x) => x.settledBytes)))} |`);
      if (name === 'cold' || (name === 'second' && m.settled.length)) {
        // What the first of these visits asked of the server.
        r[`${name}Files`] = m.settled.map((q) => `${path.basename(q.path) || '/'} ${q.status}${q.encoding ? ` ${q.encoding}` : ''} ${size(q.bytes)}`);
      }
    }
  }
  for (const r of results) {
    if (r.networkName !== NETWORKS[0][0]) continue;
    console.log(`\n${r.core}, cold: ${r.coldFiles.join(', ')}`);
    if (r.secondFiles) console.log(`${r.core}, second visit: ${r.secondFiles.join(', ')}`);
  }
}

main().catch((e) => {
  console.error(`page-load.js: ${e.stack}`);
  process.exit(1);
});
