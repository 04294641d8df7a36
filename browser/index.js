'use strict';
// Serves the page with web/serve.js, drives it in Debian's headless
// Chromium through playwright-core and reads its screen.
//
// Every request of a page opened with openPage goes through a guard:
// anything not for 127.0.0.1 is aborted and recorded, and so is any answer
// of 400 or more. Playwright's routing turns the browser's HTTP cache off,
// so what measures loading (startCountingServer, openWatched) only watches
// the requests, on a server that counts what it sends.

const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const REPO = path.resolve(__dirname, '..');
const WEB = path.join(REPO, 'web');
const { chromium } = require('playwright-core');
const { loadFont, decodeText, DOS_BIN, PAGE_CORE, sleep, poll } = require('../emulator');

// Polls fn until it returns a truthy value; that value is the result. An
// error fn throws counts as not yet (the page may be between states).
const waitFor = (fn, { timeoutMs = 20000, intervalMs = 100, what = 'condition' } = {}) =>
  poll(fn, { timeout: timeoutMs, every: intervalMs, what, retry: true });

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const file = path.join(dir, 'chromium');
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch {
      // not in this folder
    }
  }
  throw new Error("Chromium not found: install Debian's chromium (scripts/setup.sh test) or set CHROMIUM");
}

// The default is a desk-sized window; `device` may ask for another size and
// for a touch screen ({ viewport, hasTouch, isMobile }). Service workers are
// blocked unless `device` allows them ({ serviceWorkers: 'allow' }): the
// answers of one would pass the request guard by.
async function launchBrowser(device = {}) {
  const executablePath = findChromium();
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
  ];
  // Chromium's sandbox cannot start as root; elsewhere it stays on.
  const root = process.getuid?.() === 0;
  if (root) args.push('--no-sandbox');
  // A launch that fails leaves no profile folder behind.
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath,
    headless: true,
    chromiumSandbox: !root,
    args,
    viewport: { width: 900, height: 1000 },
    acceptDownloads: true,
    serviceWorkers: 'block',
    ...device,
  }).catch((e) => {
    fs.rmSync(userDataDir, { recursive: true, force: true });
    throw e;
  });
  return {
    context,
    async close() {
      await context.close().catch(() => {});
      fs.rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// Starts `node web/serve.js --port 0`; resolves once it printed its address
// (the first build compresses the cores, which takes a while).
async function startServer({ dosBin = DOS_BIN } = {}) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-web-'));
  const proc = spawn(process.execPath, [path.join(WEB, 'serve.js'), '--port', '0', '--out', path.join(out, 'site')], {
    env: { ...process.env, DOS_BIN: dosBin },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  proc.stdout.on('data', (d) => { stdout += d; });
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((r) => proc.once('exit', r));
  try {
    const url = await Promise.race([
      waitFor(() => /http:\/\/127\.0\.0\.1:\d+\//.exec(stdout)?.[0], { timeoutMs: 180000, what: 'serve.js to print its address' }),
      exited.then((code) => { throw new Error(`serve.js exited with ${code}: ${stderr}`); }),
    ]);
    return {
      url,
      out: path.join(out, 'site'),
      stdout: () => stdout,
      async stop() {
        proc.kill('SIGTERM');
        await exited;
        fs.rmSync(out, { recursive: true, force: true });
      },
    };
  } catch (e) {
    proc.kill('SIGKILL');
    fs.rmSync(out, { recursive: true, force: true });
    throw e;
  }
}

// Builds the page (or takes the built folder `root`) and serves it from
// this process on 127.0.0.1, counting what goes over the wire:
// requests() is every answer ({ path, status, encoding, bytes }, bytes the
// body as sent), bytes() every byte the sockets moved, both ways, headers
// included.
async function startCountingServer({ dosBin = DOS_BIN, root, prefix = '/' } = {}) {
  const { build } = require('../web/build');
  const { serve } = require('../web/serve');
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-web-'));
  try {
    const out = root || build(path.join(tmp, 'site'), { dosBin }).out;
    const server = await serve(out, 0);
    const sockets = new Set();
    let closedBytes = 0;
    const requests = [];
    server.on('connection', (socket) => {
      sockets.add(socket);
      socket.on('close', () => {
        closedBytes += socket.bytesRead + socket.bytesWritten;
        sockets.delete(socket);
      });
    });
    // Before the server's own handler, which answers at once.
    server.prependListener('request', (req, res) => {
      let bytes = 0;
      let headers = {};
      const writeHead = res.writeHead.bind(res);
      res.writeHead = (status, h = {}) => {
        headers = h;
        return writeHead(status, h);
      };
      const write = res.write.bind(res);
      res.write = (chunk, ...rest) => {
        bytes += chunk?.length || 0;
        return write(chunk, ...rest);
      };
      res.on('finish', () => requests.push({
        path: req.url, status: res.statusCode, encoding: headers['Content-Encoding'] || null, bytes,
      }));
    });
    return {
      url: `http://127.0.0.1:${server.address().port}${prefix}`,
      out,
      requests: () => [...requests],
      bytes: () => closedBytes + [...sockets].reduce((n, so) => n + so.bytesRead + so.bytesWritten, 0),
      async stop() {
        for (const so of sockets) so.destroy();
        await new Promise((r) => server.close(r));
        fs.rmSync(tmp, { recursive: true, force: true });
      },
    };
  } catch (e) {
    fs.rmSync(tmp, { recursive: true, force: true });
    throw e;
  }
}

// The network of a phone on a fair mobile connection, for CDP.
const THROTTLED = { offline: false, latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };

// Opens url in a new tab without the request guard (the HTTP cache stays
// on), optionally at the network conditions `network` (CDP's
// Network.emulateNetworkConditions) and with `init` run in it before its
// own scripts (page.addInitScript). seen.responses is every response the
// tab saw but blob: and data: ones: { url, status, from: 'service worker' | 'browser' } (the
// browser's answers came over the network or from its HTTP cache: the
// counting server tells which).
async function openWatched(context, url, { network, init } = {}) {
  const page = await context.newPage();
  if (init) await page.addInitScript(init);
  const seen = { requests: [], outside: [], failed: [], errors: [], responses: [] };
  page.on('request', (request) => {
    seen.requests.push(request.url());
    const { protocol, hostname } = new URL(request.url());
    if (!['data:', 'blob:'].includes(protocol) && hostname !== '127.0.0.1') seen.outside.push(request.url());
  });
  page.on('response', (r) => {
    if (r.status() >= 400) seen.failed.push(`${r.status()} ${r.url()}`);
    if (/^(blob|data):/.test(r.url())) return;
    seen.responses.push({ url: r.url(), status: r.status(), from: r.fromServiceWorker() ? 'service worker' : 'browser' });
  });
  page.on('pageerror', (e) => seen.errors.push(e.message));
  if (network) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', network);
  }
  await page.goto(url);
  return { page, seen };
}

// The URLs the page's service worker keeps, once it keeps every file of
// this origin that the page has loaded so far (the page itself included).
function waitKept(page, timeoutMs = 30000) {
  return waitFor(() => page.evaluate(async () => {
    const loaded = [location.href.replace(/#.*$/, ''), ...performance.getEntriesByType('resource')
      .map((e) => e.name).filter((u) => u.startsWith(location.origin))];
    const kept = new Set();
    for (const name of await caches.keys()) {
      for (const request of await (await caches.open(name)).keys()) kept.add(request.url);
    }
    return loaded.every((u) => kept.has(u)) && [...kept];
  }), { timeoutMs, what: 'the service worker to keep what the page loaded' });
}

// Opens the page at url in a new tab behind the request guard.
async function openPage(context, url) {
  const page = await context.newPage();
  const seen = { requests: [], outside: [], failed: [], errors: [] };
  await page.route('**/*', (route) => {
    const request = route.request();
    seen.requests.push(request.url());
    const { protocol, hostname } = new URL(request.url());
    if (protocol === 'data:' || protocol === 'blob:' || hostname === '127.0.0.1') return route.continue();
    seen.outside.push(request.url());
    return route.abort('blockedbyclient');
  });
  page.on('response', (r) => {
    if (r.status() >= 400) seen.failed.push(`${r.status()} ${r.url()}`);
  });
  page.on('pageerror', (e) => seen.errors.push(e.message));
  await page.goto(url);
  return { page, seen };
}

// openPage for test `t`: when the test ends the tab is closed, and it must
// have asked nothing of other hosts, had no answer of 400 or more and
// raised no error.
async function openChecked(t, context, url) {
  const opened = await openPage(context, url);
  t.after(async () => {
    await opened.page.close();
    assert.deepEqual(opened.seen.outside, [], 'requests to other hosts');
    assert.deepEqual(opened.seen.failed, [], 'failed requests');
    assert.deepEqual(opened.seen.errors, [], 'errors in the page');
  });
  return opened;
}

const state = (page) => page.evaluate(() => ({ ...window.dospack }));

// Waits until the program has ended; resolves with the page's state.
function waitEnded(page, timeoutMs = 60000) {
  return waitFor(async () => {
    const s = await state(page);
    return s.state === 'ended' && s;
  }, { timeoutMs, what: 'the program to end' });
}

// Waits until the page runs `program` and has drawn a frame of it.
async function waitRunning(page, program, timeoutMs = 30000) {
  let last;
  try {
    return await waitFor(async () => {
      const s = last = await state(page);
      if (s.state === 'failed') throw new Error(`page failed: ${s.error}`);
      return s.program === program && s.state === 'running' && s.firstFrameAt !== null && s;
    }, { timeoutMs, what: `${program} to run` });
  } catch (e) {
    e.message += `; page state ${JSON.stringify(last)}`;
    throw e;
  }
}

// The canvas as { width, height, rgb } (3 bytes a pixel); with `height`,
// only that many of its lines from line `y` on, which is quicker to read.
async function canvasPicture(page, { y = 0, height } = {}) {
  const picture = await page.evaluate(({ y, height }) => {
    const c = document.getElementById('screen');
    const h = height ?? c.height - y;
    const { data } = c.getContext('2d').getImageData(0, y, c.width, h);
    let bin = '';
    for (let i = 0; i < data.length; i += 4) bin += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width: c.width, height: h, data: btoa(bin) };
  }, { y, height });
  return { width: picture.width, height: picture.height, rgb: Buffer.from(picture.data, 'base64') };
}

// The page plays on its default core (emulator/cores.json) unless its link
// says otherwise: its text is read with that core's font (emulator/,
// learned once and kept in EMULATOR_OUT).
const screenFont = () => loadFont(PAGE_CORE);

// The rows of text of a picture of an 80 x 25 screen, trailing blanks cut.
async function screenRows(picture) {
  return decodeText(picture, await screenFont()).rows.map((r) => r.trimEnd());
}

// Waits until the text screen shows `text` on 0-based `row`; returns all rows.
function waitText(page, row, text, timeoutMs = 20000) {
  return waitFor(async () => {
    const rows = await screenRows(await canvasPicture(page));
    return rows[row]?.includes(text) && rows;
  }, { timeoutMs, what: `"${text}" on row ${row}` });
}

// The buttons mousestat shows on its row 5 (a cell after the text may hold
// the text cursor). Only that row is read off the canvas, so that a short
// press is seen.
async function buttonsShown(page) {
  const row = decodeText(await canvasPicture(page, { y: 4 * 16, height: 16 }), await screenFont(), { rows: 1 }).rows[0];
  return /^BUTTONS = (LEFT AND RIGHT|LEFT|RIGHT|NONE)/.exec(row)?.[1];
}

// Clicks the canvas at the centre of a 0-based text cell of an 80 x 25
// screen, giving it focus.
async function cellPoint(page, col, row) {
  const box = await page.locator('#screen').boundingBox();
  return { x: box.x + ((col + 0.5) / 80) * box.width, y: box.y + ((row + 0.5) / 25) * box.height };
}

// Holds a key long enough for a program that polls the keyboard port.
async function pressKey(page, key) {
  await page.keyboard.down(key);
  await sleep(150);
  await page.keyboard.up(key);
}

module.exports = {
  REPO, sleep, waitFor, launchBrowser, startServer, startCountingServer, THROTTLED, openWatched, waitKept, openPage, openChecked, state, waitRunning, waitEnded,
  canvasPicture, screenFont, screenRows, waitText, buttonsShown, cellPoint, pressKey,
};
