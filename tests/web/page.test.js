'use strict';
// The page of web/ in headless Chromium: it starts the programs in the
// emulator, draws their screens, passes keys and the mouse on, switches
// programs, and loads nothing from anywhere but 127.0.0.1.
//
// DOS_BIN names the folder with the built .COM files (default build/).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');

const {
  REPO, sleep, waitFor, launchBrowser, startServer, openChecked, state, waitRunning, waitEnded, canvasPicture,
  screenFont, screenRows, waitText, cellPoint, pressKey,
} = require('../../browser');
const {
  decodeText, pixel, programs, emulatorsPackage, DOS_BIN, KEY, keyCode,
} = require('../../emulator');
const { unpackGlyphs } = require('../../web/view.mjs');
const { FAREWELL_TEXT } = require('../texts');
const { readZip } = require('../dist/zip');
const { VERSION, ARCHIVE, IMAGE, bundleName } = require('../dist/release');

let server;
let browser;
let font;
const pages = [];

before(async () => {
  [server, browser, font] = await Promise.all([startServer(), launchBrowser(), screenFont()]);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// A fresh tab on the page (url suffix e.g. '#mousestat'). Its requests are
// checked when the test ends.
async function open(t, suffix = '') {
  const opened = await openChecked(t, browser.context, server.url + suffix);
  pages.push(opened);
  return opened.page;
}

test('the server prints its 127.0.0.1 address and serves only the built page', async () => {
  assert.match(server.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  const get = (path) => new Promise((resolve, reject) => {
    http.get(new URL(server.url), { path }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'] }));
    }).on('error', reject);
  });
  // The wasm needs its own type for streaming compilation.
  const wasm = fs.readdirSync(path.join(server.out, 'emulators')).find((f) => /^wdosbox\.[0-9a-f]+\.wasm$/.test(f));
  assert.equal((await get(`/emulators/${wasm}`)).type, 'application/wasm');
  const raster = fs.readdirSync(path.join(server.out, 'dos')).find((f) => /^RASTER\.[0-9a-f]{12}\.COM$/.test(f));
  assert.equal((await get(`/dos/${raster}`)).status, 200);
  for (const outside of ['/../serve.js', '/%2e%2e/serve.js', '/..%2fbuild.js', '/dos/../../web/app.js', '/nothing.html']) {
    assert.equal((await get(outside)).status, 404, outside);
  }
});

test('serve.js refuses to start without the programs or with bad arguments', () => {
  const empty = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-nobin-'));
  try {
    for (const { args, env, status, message } of [
      { args: ['--port', '0'], env: { DOS_BIN: empty }, status: 1, message: new RegExp(`${programs().map((p) => p.dos.replace('.', '\\.')).join(', ')} not found`) },
      { args: ['--port', '70000'], env: {}, status: 2, message: /bad port/ },
      { args: ['--host', '0.0.0.0'], env: {}, status: 2, message: /Unknown option '--host'/ },
    ]) {
      const r = spawnSync(process.execPath, [path.join(REPO, 'web/serve.js'), ...args, '--out', path.join(empty, 'site')], {
        env: { ...process.env, ...env }, encoding: 'utf8', timeout: 20000,
      });
      assert.equal(r.status, status, `${args}: ${r.stderr}`);
      assert.match(r.stderr, message);
      assert.equal(r.stdout, '', 'no address printed');
    }
  } finally {
    fs.rmSync(empty, { recursive: true, force: true });
  }
});

test('the page starts raster and shows its title over the blue gradient', async (t) => {
  const page = await open(t);
  const s = await waitRunning(page, 'raster');
  assert.equal(await page.locator('#program').inputValue(), 'raster');
  assert.match(await page.locator('#about').textContent(), /Any key ends it/);
  t.diagnostic(`first frame ${s.firstFrameAt.toFixed(0)} ms after navigation start`);

  await waitText(page, 0, 'HI EVERYONE !');
  // Read again with the title's white (the H of row 0) as the only ink: a
  // blank cell over a band edge can otherwise pass for a line-drawing
  // character.
  const title = await canvasPicture(page);
  const rows = decodeText(title, font, { inkOf: [0, 33] }).rows;
  assert.match(rows[19], /Press Any Key To Continue/);

  // The background is colour register 0: read it down the right edge of
  // the screen, where every cell is blank and the text cursor never is.
  // (It changes within a scan line too, as the program writes it all the
  // time.)
  const pic = await canvasPicture(page);
  assert.deepEqual([pic.width, pic.height], [720, 400]);
  const blues = [];
  for (let y = 0; y < pic.height; y++) {
    const edge = pixel(pic, pic.width - 1, y);
    assert.deepEqual(edge.slice(0, 2), [0, 0], `scan line ${y}: blue only, got ${edge}`);
    blues.push(edge[2]);
  }
  // Bands: from black to full blue and back, in steps of one level (4 in
  // 8-bit blue; 8 on the DOSBox core, which keeps 5 bits) from one scan
  // line to the next.
  assert.ok(Math.min(...blues) <= 8 && Math.max(...blues) >= 240, `blue from ${Math.min(...blues)} to ${Math.max(...blues)}`);
  assert.ok(new Set(blues).size >= 24, `${new Set(blues).size} blue levels`);
  const steps = blues.slice(1).map((b, i) => b - blues[i]);
  assert.ok(steps.every((d) => Math.abs(d) <= 16), `largest step ${Math.max(...steps.map(Math.abs))}`);
  assert.ok(steps.some((d) => d > 0) && steps.some((d) => d < 0), 'the gradient rises and falls');
});

test('the text view\'s font (web/font.json) is the one the emulator draws', () => {
  const kept = JSON.parse(fs.readFileSync(path.join(REPO, 'web', 'font.json'), 'utf8'));
  const again = 'the emulator changed: node web/learn-font.js writes its font';
  assert.equal(kept.emulators, emulatorsPackage().version, again);
  assert.deepEqual(unpackGlyphs(kept.glyphs), font.glyphs, again);
});

test('the emulator is credited with its licence and source', async (t) => {
  const page = await open(t);
  const footer = page.locator('footer');
  assert.match(await footer.textContent(), /GNU General Public License, version 2/);
  assert.match(await footer.textContent(), /emulators.*8\.4\.2/s);
  assert.match(await footer.locator('a', { hasText: 'github.com/js-dos/emulators' }).getAttribute('href'), /^https:\/\/github\.com\/js-dos\/emulators$/);
  // The licence opens beside the page, which plays on.
  await waitRunning(page, 'raster');
  const [licence] = await Promise.all([
    page.context().waitForEvent('page'),
    page.locator('footer a', { hasText: 'GNU General Public License' }).click(),
  ]);
  await licence.waitForURL(/LICENSE\.txt$/);
  assert.match(await licence.textContent('body'), /GNU GENERAL PUBLIC LICENSE\s+Version 2, June 1991/);
  await licence.close();
  assert.equal(new URL(page.url()).pathname, '/');
  assert.equal((await state(page)).state, 'running');
  assert.equal(await footer.locator('a', { hasText: 'github.com/js-dos/emulators' }).getAttribute('target'), '_blank');
});

test('the page offers the release archive, the floppy image, each program and its bundle, and names the version', async (t) => {
  const page = await open(t);
  assert.match(await page.locator('footer').textContent(), new RegExp(`dospack ${VERSION.replaceAll('.', '\\.')}`));
  // Each under the name of this build's copy, saved under its own name.
  const found = await page.locator('.downloads a[download]').evaluateAll((as) => as.map((a) => [a.getAttribute('href'), a.getAttribute('download')]));
  const hrefs = Object.fromEntries(found.map(([href, name]) => [href.replace(/\.[0-9a-f]{12}(\.[A-Za-z]+)$/, '$1'), href]));
  assert.deepEqual(found.map(([href, name]) => `${path.posix.dirname(href)}/${name}`).sort(), Object.keys(hrefs).sort());
  assert.deepEqual(Object.keys(hrefs).sort(), [`download/${ARCHIVE}`, `download/${IMAGE}`,
    ...programs().flatMap((p) => [`dos/${p.dos}`, `download/${bundleName(p.dos)}`])].sort());
  assert.deepEqual(Object.entries(hrefs).filter(([plain, href]) => plain === href), [], 'links without the hash of their contents');
  const bytes = async (href) => {
    const r = await page.request.get(new URL(href, server.url).href);
    assert.equal(r.status(), 200, href);
    return r.body();
  };
  // The programs the page plays, on their own and in the archive.
  const zipped = readZip(await bytes(hrefs[`download/${ARCHIVE}`]));
  for (const { dos } of programs()) {
    const built = fs.readFileSync(path.join(DOS_BIN, dos));
    assert.ok((await bytes(hrefs[`dos/${dos}`])).equals(built), `dos/${dos} is not the built program`);
    assert.ok(zipped.find((e) => e.name === dos)?.data.equals(built), `the archive's ${dos} is not the built program`);
  }
  assert.equal((await bytes(hrefs[`download/${IMAGE}`])).length, 1474560);
});

// Each program of the catalogue ends on its key (Space for "any"), pressed
// on the focused canvas; Esc too must reach the program rather than the
// page. Another key, and what shows after the end, keyed by name.
const ENDING = { farewell: { key: 'KeyA', after: FAREWELL_TEXT } };
const keyName = (ends) => (ends === 'any' ? 'Space' : Object.keys(KEY).find((k) => KEY[k] === keyCode(ends)));
for (const { name: program, ends } of programs()) {
  const { key = keyName(ends), after: shown } = ENDING[program] || {};
  test(`${program} ends on ${key}`, async (t) => {
    const page = await open(t, `#${program}`);
    await waitRunning(page, program);
    await page.locator('#screen').click();
    await sleep(500);
    assert.equal((await state(page)).state, 'running', 'a click alone ends nothing');
    await pressKey(page, key);
    const s = await waitEnded(page);
    assert.equal(s.exitCode, 0);
    assert.match(await page.locator('#status').textContent(), /ended with exit code 0/);
    if (shown) await waitText(page, 0, shown);
  });
}

test('keys reach the program only while the canvas has focus', async (t) => {
  const page = await open(t);
  await waitRunning(page, 'raster');
  await page.locator('#program').focus();
  await pressKey(page, 'KeyX');
  await sleep(1000); // raster looks for a key at every vertical retrace
  assert.equal((await state(page)).state, 'running');
  await page.locator('#screen').click();
  await pressKey(page, 'KeyX');
  assert.equal((await waitEnded(page)).exitCode, 0);
});

test('mousestat finds the mouse driver and follows the mouse', async (t) => {
  const page = await open(t, '#mousestat');
  await waitRunning(page, 'mousestat');
  const rows = await waitText(page, 0, 'Mouse Installed !');
  assert.equal(rows[1], '"ESC" To Exit..');

  const at = async (col, row) => {
    const p = await cellPoint(page, col, row);
    await page.mouse.move(p.x, p.y);
    await waitText(page, 2, `X = ${col}`);
    await waitText(page, 3, `Y = ${row}`);
  };
  // The first click gives the canvas focus; the moves after it count.
  const p = await cellPoint(page, 20, 10);
  await page.mouse.click(p.x, p.y);
  await at(20, 10);
  await at(61, 17);
  await at(0, 0);
  await at(79, 24);

  await at(40, 12);
  for (const { buttons, label } of [
    { buttons: ['left'], label: 'LEFT' },
    { buttons: ['right'], label: 'RIGHT' },
    { buttons: ['left', 'right'], label: 'LEFT AND RIGHT' },
  ]) {
    for (const button of buttons) await page.mouse.down({ button });
    await waitText(page, 4, `BUTTONS = ${label}`);
    for (const button of buttons) await page.mouse.up({ button });
    await waitFor(async () => (await screenRows(await canvasPicture(page)))[4] === 'BUTTONS = NONE', { what: `release after ${label}` });
  }
});

test('farewell shows the field of random pixels', async (t) => {
  const page = await open(t, '#farewell');
  await waitRunning(page, 'farewell');
  // 65,535 draws over 64,000 places light about 64 % of them (1 - e^-1.02,
  // less the draws of colour 0); past 60 % the drawing is nearly done.
  const field = await waitFor(async () => {
    const pic = await canvasPicture(page);
    if (pic.width !== 640 || pic.height !== 400) return false;
    const colours = new Set();
    const lit = [0, 0, 0, 0]; // per quarter of the screen
    for (let y = 0; y < 200; y++) {
      for (let x = 0; x < 320; x++) {
        // mode 13h pixels are doubled in both directions
        const [r, g, b] = pixel(pic, 2 * x, 2 * y);
        colours.add((r << 16) | (g << 8) | b);
        if (r | g | b) lit[(y >= 100) * 2 + (x >= 160)]++;
      }
    }
    const litShare = lit.reduce((a, b) => a + b) / 64000;
    return litShare > 0.6 && { colours: colours.size, litShare, quarters: lit.map((n) => n / 16000) };
  }, { timeoutMs: 60000, intervalMs: 500, what: 'the pixel field' });
  assert.ok(field.litShare < 0.68, `lit share ${field.litShare}`);
  assert.ok(field.colours >= 200, `${field.colours} colours`);
  for (const q of field.quarters) assert.ok(Math.abs(q - field.litShare) < 0.05, `quarters ${field.quarters}`);
});

test('the picker switches programs and restart runs the program again', async (t) => {
  const page = await open(t);
  await waitRunning(page, 'raster');

  await page.locator('#program').selectOption('mousestat');
  await waitRunning(page, 'mousestat');
  assert.match(page.url(), /#program=mousestat&cycles=3000$/);
  assert.match(await page.locator('#about').textContent(), /Esc ends it/);
  await waitText(page, 0, 'Mouse Installed !');

  await page.locator('#program').selectOption('farewell');
  await waitRunning(page, 'farewell');
  assert.match(page.url(), /#program=farewell&cycles=3000$/);
  await waitFor(async () => (await canvasPicture(page)).width === 640, { what: 'the graphics mode' });

  await page.locator('#program').selectOption('raster');
  await waitRunning(page, 'raster');
  await page.locator('#screen').click();
  await pressKey(page, 'Space');
  await waitEnded(page);
  const ended = await state(page);
  await page.locator('#restart').click();
  const again = await waitRunning(page, 'raster');
  assert.ok(again.startedAt > ended.startedAt);
  assert.equal(again.exitCode, null);
  await waitText(page, 0, 'HI EVERYONE !');
});

test('the page loads only itself, its emulator and the programs, all from 127.0.0.1', async (t) => {
  const page = await open(t);
  await waitRunning(page, 'raster');
  for (const { name: program } of programs().slice(1)) {
    await page.locator('#program').selectOption(program);
    await waitRunning(page, program);
  }
  // The smaller DOSBox core, chosen by the link.
  await page.goto(`${server.url}#program=raster&cycles=3000&core=dosbox`);
  assert.equal((await waitRunning(page, 'raster')).core, 'dosbox');
  // The emulator's worker fetches its core through the same guard, so a
  // load from anywhere else could not have slipped past it.
  const { requests } = pages.at(-1).seen;
  // By their names before the build hashed them.
  const paths = new Set(requests.map((u) => new URL(u).pathname.replace(/\.[0-9a-f]{12}(\.[A-Za-z]+)$/, '$1')));
  for (const p of ['/', '/app.js', '/pack.js', '/style.css', '/emulators/emulators.js', '/emulators/wdosbox-x.js',
    '/emulators/wdosbox-x.wasm', '/emulators/wdosbox.js', '/emulators/wdosbox.wasm',
    ...programs().map((x) => `/dos/${x.dos}`)]) {
    assert.ok(paths.has(p), `${p} was loaded`);
  }
  assert.deepEqual([...new Set(requests.map((u) => new URL(u).host))], [new URL(server.url).host]);
});
