'use strict';
// What a person meets in the page, at a desk (1280 x 800) and on an upright
// touch phone (390 x 844) at pixel densities 1 and 3, on both cores: the
// screen's scaling, the end of a program (in fullscreen too), the exact
// exit code, the numeric keypad, the touch right button, a layout that
// stays put, and the text view.
//
// DOS_BIN names the folder with the built .COM files (default build/).

const { test } = require('node:test');
const assert = require('node:assert/strict');

const {
  sleep, waitFor, state, waitRunning, waitEnded, canvasPicture,
  waitText, buttonsShown, cellPoint, pressKey,
} = require('../../browser');
const { FAREWELL_TEXT } = require('../texts');
const { DESK, phone, pageTabs } = require('./tabs');

// No service worker (launchBrowser's default): a test stands in for a
// program's file, which only requests of the page itself let it do.
const DEVICES = { desk: DESK, phone1: phone(1), phone3: phone(3) };
const tabs = pageTabs(DEVICES);
const { open } = tabs;

const visible = (page, selector) => page.locator(selector).isVisible();

test('the screen is crisp where it has a device pixel for each of its pixels, an area-averaged resample where smaller', async (t) => {
  for (const [device, smooth] of [['desk', false], ['phone1', true], ['phone3', false]]) {
    const page = await open(t, device, '#program=mousestat');
    await waitRunning(page, 'mousestat');
    await waitText(page, 0, 'Mouse Installed !');
    // What the display shows of the canvas, in device pixels: a crisp
    // scaling of grey text on black gives those two colours alone, a
    // smooth one the greys between.
    const colours = async () => {
      const png = await page.locator('#screen').screenshot({ scale: 'device', animations: 'disabled' });
      return page.evaluate(async (b64) => {
        const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))]));
        const c = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = c.getContext('2d');
        g.drawImage(bitmap, 0, 0);
        // the top rows of text, away from the cursor
        const { data } = g.getImageData(0, 0, Math.floor(bitmap.width / 4), Math.floor(bitmap.height / 5));
        const seen = new Set();
        for (let i = 0; i < data.length; i += 4) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        return seen.size;
      }, png.toString('base64'));
    };
    const scaling = () => page.locator('#screen').evaluate((c) => getComputedStyle(c).imageRendering);
    assert.equal(await scaling(), smooth ? 'auto' : 'pixelated', device);
    // Smaller, an area-averaged resample at the box's device pixels lies over it.
    assert.equal(await visible(page, '#screen-small'), smooth, `${device}: the resample shown`);
    if (smooth) {
      const [small, box] = await Promise.all([page.locator('#screen-small').evaluate((c) => [c.width, c.height]), page.locator('#screen').boundingBox()]);
      assert.deepEqual(small, [Math.round(box.width), Math.round(box.height)], `${device}: the resample's pixels`);
    }
    const n = await colours();
    assert.ok(smooth ? n > 4 : n <= 3, `${device}: ${n} colours on the screen`);
    if (device === 'desk') {
      // A small window makes the screen smaller than its picture.
      await page.setViewportSize({ width: 600, height: 800 });
      await waitFor(async () => (await scaling()) === 'auto', { what: 'smooth scaling in a small window', timeoutMs: 5000 });
      await page.setViewportSize(DEVICES.desk.viewport);
      await waitFor(async () => (await scaling()) === 'pixelated', { what: 'crisp scaling again', timeoutMs: 5000 });
    }
  }
});

test('a program\'s end shows over its last screen, with the exit code and Run again; the emulator stops', async (t) => {
  for (const [device, core] of [['desk', 'dosboxx'], ['phone1', 'dosbox']]) {
    const page = await open(t, device, `#program=farewell&cycles=30000&core=${core}`);
    await waitRunning(page, 'farewell');
    assert.equal(await visible(page, '#ended'), false);
    await waitFor(async () => (await canvasPicture(page, { height: 1 })).width === 640, { what: 'the pixel field' });
    if (device === 'desk') {
      await page.locator('#screen').click();
      await pressKey(page, 'KeyQ');
    } else {
      await page.getByRole('button', { name: 'Space', exact: true }).tap();
    }
    await waitEnded(page);
    assert.equal(await visible(page, '#ended'), true, device);
    assert.equal(await page.locator('#ended-text').textContent(), 'FAREWELL.COM ended with exit code 0 (a normal end).');
    // The program's closing line stays, without a DOS prompt after it.
    const rows = await waitText(page, 0, FAREWELL_TEXT);
    assert.ok(rows.slice(1).every((r) => !/C:\\>/.test(r)), `a prompt on the screen: ${rows.slice(0, 4)}`);
    // The emulator stops, and with it the cursor's blinking.
    const { frames } = await waitFor(async () => {
      const now = await state(page);
      return now.stoppedAt !== null && now;
    }, { what: 'the emulator to stop', timeoutMs: 5000 });
    await sleep(600);
    assert.equal((await state(page)).frames, frames, 'frames after the end');
    if (device === 'desk') await page.getByRole('button', { name: 'Run again' }).click();
    else await page.getByRole('button', { name: 'Run again' }).tap();
    const again = await waitRunning(page, 'farewell');
    assert.equal(again.exitCode, null);
    assert.equal(await visible(page, '#ended'), false);
  }
});

test('fullscreen has its own way out, and a program\'s end shows there', async (t) => {
  for (const device of ['desk', 'phone3']) {
    const page = await open(t, device, '#program=mousestat');
    await waitRunning(page, 'mousestat');
    await waitText(page, 0, 'Mouse Installed !');
    assert.equal(await visible(page, '#exit-fullscreen'), false, 'the way out before fullscreen');
    await page.getByRole('button', { name: 'Fullscreen' }).click();
    await waitFor(() => page.evaluate(() => document.fullscreenElement?.id === 'player'), { what: 'fullscreen', timeoutMs: 5000 });
    // The page gives the screen the keyboard once fullscreen holds Esc for
    // it (the keyboard lock): an Esc before that goes to the button.
    await waitFor(() => page.evaluate(() => document.activeElement?.id === 'screen'), { what: 'the screen to take the keyboard', timeoutMs: 5000 });
    assert.equal(await visible(page, '#exit-fullscreen'), true, device);
    // Esc goes to the program, which ends: the end shows in fullscreen.
    if (device === 'desk') await pressKey(page, 'Escape');
    else await page.getByRole('button', { name: 'Esc', exact: true }).tap();
    await waitEnded(page);
    const inside = await page.evaluate(() => document.fullscreenElement?.contains(document.getElementById('ended')));
    assert.equal(inside, true, 'the end notice is in the fullscreen player');
    assert.equal(await visible(page, '#ended'), true);
    assert.equal(await visible(page, '#run-again'), true);
    await page.getByRole('button', { name: 'Exit fullscreen' }).click();
    await waitFor(() => page.evaluate(() => document.fullscreenElement === null), { what: 'fullscreen left', timeoutMs: 5000 });
    assert.equal(await visible(page, '#exit-fullscreen'), false);
  }
});

test('the exact exit code of a program is shown, on both cores', async (t) => {
  for (const [core, code, said] of [
    ['dosboxx', 1, 'exit code 1 (not a 386 or later, or not enough memory: nothing was run)'],
    ['dosbox', 7, 'exit code 7'],
    ['dosboxx', 200, 'exit code 200'],
  ]) {
    const page = await open(t, 'desk', `#program=mousestat&core=${core}`);
    await waitRunning(page, 'mousestat');
    // In place of RASTER.COM: mov ax, 4C00h + code; int 21h.
    await page.route('**/dos/RASTER.*.COM', (route) => route.fulfill({
      contentType: 'application/octet-stream', body: Buffer.from([0xb8, code, 0x4c, 0xcd, 0x21]),
    }));
    await page.locator('#program').selectOption('raster');
    const s = await waitFor(async () => {
      const now = await state(page);
      return now.program === 'raster' && now.state === 'ended' && now;
    }, { what: `the stand-in to end on ${core}`, timeoutMs: 30000 });
    assert.equal(s.exitCode, code, core);
    assert.equal(await page.locator('#ended-text').textContent(), `RASTER.COM ended with ${said}.`);
  }
});

test('the numeric keypad\'s keys reach the program, on both cores', async (t) => {
  for (const [core, keys] of [
    ['dosboxx', ['NumpadAdd', 'NumpadMultiply', 'NumpadDecimal']],
    ['dosbox', ['NumpadSubtract', 'NumpadDivide', 'NumpadEnter']],
  ]) {
    const page = await open(t, 'desk', `#program=raster&cycles=30000&core=${core}`);
    for (const key of keys) {
      await waitRunning(page, 'raster');
      await page.locator('#screen').click();
      await pressKey(page, key);
      // raster ends on any key that puts a keystroke in the BIOS buffer
      const s = await waitFor(async () => {
        const now = await state(page);
        return now.state === 'ended' && now;
      }, { timeoutMs: 10000, what: `raster to end on ${key} (${core})` });
      assert.equal(s.exitCode, 0);
      await page.getByRole('button', { name: 'Run again' }).click();
    }
  }
});

test('phone: a long press holds the right button, a two-finger tap clicks it, a tap during a long press adds the left', async (t) => {
  const page = await open(t, 'phone3', '#program=mousestat');
  await waitRunning(page, 'mousestat');
  await waitText(page, 0, 'Mouse Installed !');
  const cdp = await page.context().newCDPSession(page);
  // touchStart and touchMove name every finger down, touchEnd the ones lifted.
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([id, p]) => ({ id, x: p.x, y: p.y })),
  });
  const a = await cellPoint(page, 30, 10);
  const b = await cellPoint(page, 50, 10);
  const seen = (label, timeoutMs = 5000) => waitFor(async () => (await buttonsShown(page)) === label,
    { intervalMs: 10, timeoutMs, what: `BUTTONS = ${label}` });

  // A long press: nothing at first, then the right button until the lift.
  await touch('touchStart', [[1, a]]);
  await sleep(200);
  assert.equal(await buttonsShown(page), 'NONE', 'a press not yet long');
  await seen('RIGHT');
  await sleep(400);
  assert.equal(await buttonsShown(page), 'RIGHT', 'held while the finger stays');
  // A second finger's tap adds the left button.
  const both = seen('LEFT AND RIGHT');
  await touch('touchStart', [[1, a], [2, b]]);
  await sleep(60);
  await touch('touchEnd', [[2, b]]);
  await both;
  await touch('touchEnd', [[1, a]]);
  await seen('NONE');
  await waitText(page, 2, 'X = 30');

  // Two fingers tapped together: a right click.
  const click = seen('RIGHT');
  await touch('touchStart', [[3, b]]);
  await touch('touchStart', [[3, b], [4, a]]);
  await sleep(80);
  await touch('touchEnd', [[4, a]]);
  await touch('touchEnd', [[3, b]]);
  await click;
  await seen('NONE');
});

// Where the page's parts are, to the pixel: the screen, each button and
// each key on screen.
const layout = (page) => page.evaluate(() => {
  const box = (e) => {
    const r = e.getBoundingClientRect();
    return [Math.round(r.x), Math.round(r.y), Math.round(r.width), Math.round(r.height)].join(',');
  };
  return [box(document.getElementById('screen')), ...[...document.querySelectorAll('.buttons button, .keys button')].map((e) => `${e.textContent}: ${box(e)}`)];
});

test('the layout stays put while the program loads, runs, pauses and ends', async (t) => {
  for (const device of ['desk', 'phone1']) {
    const page = await open(t, device, '#program=mousestat');
    // loading lasts until the core is in: held back here
    let letGo;
    const held = new Promise((r) => { letGo = r; });
    await page.route('**/emulators/wdosbox-x.*.wasm', async (route) => { await held; await route.continue(); });
    await page.reload();
    if (device === 'desk') await page.getByRole('button', { name: 'Keys' }).click();
    assert.equal((await state(page)).state, 'loading');
    const loading = await layout(page);
    letGo();
    await waitRunning(page, 'mousestat');
    await waitText(page, 0, 'Mouse Installed !');
    assert.deepEqual(await layout(page), loading, `${device}: running`);
    await page.getByRole('button', { name: 'Pause' }).click();
    assert.equal((await state(page)).paused, true);
    assert.deepEqual(await layout(page), loading, `${device}: paused`);
    await page.getByRole('button', { name: 'Resume' }).click();
    await page.getByRole('button', { name: 'Esc', exact: true }).click();
    await waitEnded(page);
    assert.deepEqual(await layout(page), loading, `${device}: ended`);
  }
});

test('phone: the text view shows the screen\'s text at a size to read, tells changes politely and copies', async (t) => {
  const page = await open(t, 'phone1', '#program=mousestat');
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(tabs.server.url).origin });
  await waitRunning(page, 'mousestat');
  await waitText(page, 0, 'Mouse Installed !');
  assert.equal(await visible(page, '#text-view'), false);
  await page.getByRole('button', { name: 'Text', exact: true }).tap();
  const text = page.locator('#screen-text');
  await waitFor(async () => (await text.textContent()).startsWith('Mouse Installed !\n"ESC" To Exit..\nX = '),
    { what: 'the text view', timeoutMs: 5000 });
  const size = await text.evaluate((e) => parseFloat(getComputedStyle(e).fontSize));
  assert.ok(size >= 14, `text at ${size} px`);
  const live = page.locator('#screen-said');
  assert.equal(await live.getAttribute('aria-live'), 'polite');
  // A tap moves the mouse: the view and the live region tell the new place.
  const p = await cellPoint(page, 61, 17);
  await page.touchscreen.tap(p.x, p.y);
  await waitFor(async () => /^X = 61$/m.test(await text.textContent()), { what: 'X = 61 in the view', timeoutMs: 5000 });
  await waitFor(async () => /X = 61/.test(await live.textContent()), { what: 'X = 61 told', timeoutMs: 5000 });
  assert.doesNotMatch(await live.textContent(), /Mouse Installed/, 'only what changed is told');
  await page.getByRole('button', { name: 'Copy' }).tap();
  await waitFor(async () => (await page.locator('#copy-said').textContent()) === 'copied', { what: 'copied', timeoutMs: 5000 });
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^Mouse Installed !\n"ESC" To Exit\.\.\nX = 61\nY = 17\nBUTTONS = NONE/);

  // A graphics screen has no text; the closing line after it has.
  await page.locator('#program').selectOption('farewell');
  await waitRunning(page, 'farewell');
  await waitFor(async () => (await text.textContent()) === '(a graphics screen: no text)', { what: 'no text', timeoutMs: 10000 });
  await page.getByRole('button', { name: 'Enter', exact: true }).tap();
  await waitEnded(page);
  await waitFor(async () => (await text.textContent()).startsWith(FAREWELL_TEXT), { what: 'the closing line', timeoutMs: 5000 });
});
