'use strict';
// Serves the page with web/serve.js and drives it in Debian's headless
// Chromium through playwright-core.
//
// Every request of every page goes through a guard: anything not for
// 127.0.0.1 is aborted and recorded, and so is any answer of 400 or more.

const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const REPO = path.resolve(__dirname, '../..');
const WEB = path.join(REPO, 'web');
const { chromium } = require('playwright-core');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Polls fn until it returns a truthy value; that value is the result.
async function waitFor(fn, { timeoutMs = 20000, intervalMs = 100, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
      last = v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}; last: ${last instanceof Error ? last.message : JSON.stringify(last)}`);
    }
    await sleep(intervalMs);
  }
}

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
// for a touch screen ({ viewport, hasTouch, isMobile }).
async function launchBrowser(device = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
  ];
  // Chromium's sandbox cannot start as root; elsewhere it stays on.
  const root = process.getuid?.() === 0;
  if (root) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: findChromium(),
    headless: true,
    chromiumSandbox: !root,
    args,
    viewport: { width: 900, height: 1000 },
    acceptDownloads: true,
    ...device,
  });
  return {
    context,
    async close() {
      await context.close().catch(() => {});
      fs.rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// Starts `node web/serve.js --port 0`; resolves once it printed its address.
async function startServer({ dosBin = process.env.DOS_BIN || path.join(REPO, 'build') } = {}) {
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
      waitFor(() => /http:\/\/127\.0\.0\.1:\d+\//.exec(stdout)?.[0], { timeoutMs: 30000, what: 'serve.js to print its address' }),
      exited.then((code) => { throw new Error(`serve.js exited with ${code}: ${stderr}`); }),
    ]);
    return {
      url,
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

const state = (page) => page.evaluate(() => ({ ...window.dospack }));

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

// The canvas as { width, height, rgb } (3 bytes a pixel).
async function canvasPicture(page) {
  const { width, height, data } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const { data } = c.getContext('2d').getImageData(0, 0, c.width, c.height);
    let bin = '';
    for (let i = 0; i < data.length; i += 4) bin += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return { width: c.width, height: c.height, data: btoa(bin) };
  });
  return { width, height, rgb: Buffer.from(data, 'base64') };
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
  REPO, sleep, waitFor, launchBrowser, startServer, openPage, state, waitRunning, canvasPicture, cellPoint, pressKey,
};
