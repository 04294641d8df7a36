'use strict';
// The page as a player, at a desk (1280 x 800, mouse and keyboard) and on a
// phone (390 x 844, touch): the keys on screen, Ctrl-Break, a finger as the
// mouse, pause, screenshot, speed, fullscreen, the screen's fit, and the
// browser's own shortcuts. Every request of every tab must stay on
// 127.0.0.1.
//
// DOS_BIN names the folder with the built .COM files (default build/).

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');

const {
  sleep, waitFor, state, waitRunning, waitEnded, canvasPicture,
  waitText, buttonsShown, cellPoint, pressKey,
} = require('../../browser');
const { pixel } = require('../../emulator');
const { DESK, phone, pageTabs } = require('./tabs');

const { open } = pageTabs({ desk: DESK, phone: phone(3) });

// Presses a key of the on-screen bar as the device does: a tap on the
// phone, a click at the desk (where the bar first has to be shown).
async function screenKey(page, device, name) {
  const button = page.getByRole('button', { name, exact: true });
  if (device === 'desk' && !(await button.isVisible())) await page.getByRole('button', { name: 'Keys' }).click();
  if (device === 'phone') await button.tap();
  else await button.click();
}

const sameBytes = (a, b) => a.width === b.width && a.height === b.height && Buffer.compare(a.rgb, b.rgb) === 0;

// The number of bands down the right edge of raster's screen: the blue
// there rises to a peak and falls again once per band.
function bands(pic) {
  let peaks = 0;
  let rising = false;
  let last = null;
  for (let y = 0; y < pic.height; y++) {
    const b = pixel(pic, pic.width - 1, y)[2];
    if (last !== null && b !== last) {
      if (b < last && rising) peaks++;
      rising = b > last;
    }
    last = b;
  }
  return peaks;
}

for (const device of ['desk', 'phone']) {
  // The on-screen keys end the programs with the exit code they give on a
  // PC; Ctrl-Break is Ctrl held with Pause, which DOSBox-X turns into INT 1Bh.
  for (const { program, key, code } of [
    { program: 'mousestat', key: 'Esc', code: 0 },
    { program: 'raster', key: 'Space', code: 0 },
    { program: 'raster', key: 'Ctrl-Break', code: 255 },
    { program: 'mousestat', key: 'Ctrl-Break', code: 255 },
  ]) {
    test(`${device}: "${key}" on screen ends ${program} with exit code ${code}`, async (t) => {
      const page = await open(t, device, `#program=${program}`);
      await waitRunning(page, program);
      if (program === 'mousestat') await waitText(page, 0, 'Mouse Installed !');
      await screenKey(page, device, key);
      const s = await waitEnded(page);
      assert.equal(s.exitCode, code);
      assert.match(await page.locator('#status').textContent(), new RegExp(`ended with exit code ${code}\\b`));
    });
  }
}

test('desk: the keys on screen wait behind the Keys toggle; on a phone they are there at once', async (t) => {
  const desk = await open(t, 'desk');
  const phone = await open(t, 'phone');
  await Promise.all([waitRunning(desk, 'raster'), waitRunning(phone, 'raster')]);
  assert.equal(await desk.getByRole('button', { name: 'Esc', exact: true }).isVisible(), false);
  await desk.getByRole('button', { name: 'Keys' }).click();
  assert.equal(await desk.getByRole('button', { name: 'Esc', exact: true }).isVisible(), true);
  assert.equal(await phone.getByRole('button', { name: 'Esc', exact: true }).isVisible(), true);
  // Each is told what its hands can do: the phone's hint has no clicks, Tab
  // or function keys, and names the right button's gestures.
  const hint = async (page) => (await page.locator('.hint:visible').allTextContents()).join(' ');
  const phoneHint = await hint(phone);
  assert.doesNotMatch(phoneHint, /[Cc]lick|Tab|F5|F11|F12/);
  assert.match(phoneHint, /tap is the left button, a long press\s+or a two-finger tap the right one/);
  assert.match(await hint(desk), /Click the screen.*Tab leaves it/s);
});

test('phone: a finger dragged over the screen moves the mouse to the cell under it; a tap clicks', async (t) => {
  const page = await open(t, 'phone', '#program=mousestat');
  await waitRunning(page, 'mousestat');
  await waitText(page, 0, 'Mouse Installed !');
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y }] : [] });

  const path = [[10, 5], [30, 12], [52, 18], [70, 22]];
  await touch('touchStart', await cellPoint(page, ...path[0]));
  for (const [col, row] of path.slice(1)) {
    const to = await cellPoint(page, col, row);
    for (let i = 0; i < 3; i++) await touch('touchMove', { x: to.x + i * 0.2, y: to.y });
    await waitText(page, 2, `X = ${col}`);
    await waitText(page, 3, `Y = ${row}`);
    // A drag holds no button down.
    assert.equal(await buttonsShown(page), 'NONE');
  }
  await touch('touchEnd');

  // A tap goes to its cell and clicks there; mousestat shows the button
  // while it is held (the page holds it long enough for its poll).
  const tapAt = await cellPoint(page, 40, 12);
  const sawLeft = waitFor(async () => (await buttonsShown(page)) === 'LEFT',
    { intervalMs: 10, timeoutMs: 5000, what: 'the left button during the tap' });
  await page.touchscreen.tap(tapAt.x, tapAt.y);
  await sawLeft;
  await waitText(page, 2, 'X = 40');
  await waitFor(async () => (await buttonsShown(page)) === 'NONE', { what: 'the release' });
});

test('desk: paused, the screen stands still; resumed, it moves again', async (t) => {
  const page = await open(t, 'desk');
  await waitRunning(page, 'raster');
  const pause = page.getByRole('button', { name: 'Pause' });
  await pause.click();
  const resume = page.getByRole('button', { name: 'Resume' });
  assert.equal(await resume.isVisible(), true);
  assert.match(await page.locator('#status').textContent(), /paused/);
  await sleep(300); // a frame under way may still arrive
  const frames = (await state(page)).frames;
  const a = await canvasPicture(page);
  await sleep(500);
  const b = await canvasPicture(page);
  assert.ok(sameBytes(a, b), 'the paused screen changed');
  assert.equal((await state(page)).frames, frames, 'frames came while paused');

  // Keys wait while paused: a Space now would end raster at once.
  await page.locator('#screen').focus();
  await pressKey(page, 'Space');
  await resume.click();
  await sleep(500);
  const c = await canvasPicture(page);
  await sleep(500);
  assert.ok(!sameBytes(c, await canvasPicture(page)), 'the resumed screen stood still');
  assert.equal((await state(page)).state, 'running');
  assert.equal(await page.getByRole('button', { name: 'Pause' }).isVisible(), true);
});

test('desk: a hidden page pauses by itself and says so', async (t) => {
  const page = await open(t, 'desk');
  await waitRunning(page, 'raster');
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const s = await state(page);
  assert.deepEqual([s.paused, s.pauseReason], [true, 'hidden']);
  assert.match(await page.locator('#status').textContent(), /paused by itself while the page was hidden/);
  assert.equal(await page.getByRole('button', { name: 'Resume' }).isVisible(), true);
});

test('desk: Screenshot downloads a PNG of the screen as drawn', async (t) => {
  const page = await open(t, 'desk', '#program=mousestat');
  await waitRunning(page, 'mousestat');
  await waitText(page, 0, 'Mouse Installed !');
  await page.getByRole('button', { name: 'Pause' }).click();
  await sleep(300);
  const shown = await canvasPicture(page);
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Screenshot' }).click(),
  ]);
  assert.match(download.suggestedFilename(), /^mousestat.*\.png$/);
  const png = fs.readFileSync(await download.path());
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  // What the screen shows: the picture at 4:3.
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [720, 540]);
  // Decoded by the browser, the file holds the canvas stretched down: in
  // each column, the same share of ink.
  const rgb = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const { data } = g.getImageData(0, 0, c.width, c.height);
    let bin = '';
    for (let i = 0; i < data.length; i += 4) bin += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
    return btoa(bin);
  }, png.toString('base64'));
  const columnInk = (pic) => Array.from({ length: pic.width }, (_, x) => {
    let sum = 0;
    for (let y = 0; y < pic.height; y++) sum += pixel(pic, x, y)[0];
    return sum / pic.height;
  });
  const saved = columnInk({ width: 720, height: 540, rgb: Buffer.from(rgb, 'base64') });
  const drawn = columnInk(shown);
  const worst = Math.max(...saved.map((v, x) => Math.abs(v - drawn[x])));
  assert.ok(drawn.some((v) => v > 5), 'the screen shows text');
  assert.ok(worst < 1.5, `a column of the PNG differs from the screen by ${worst.toFixed(2)} levels of red`);
});

test('desk: Speed restarts the program; the link keeps program and speed; faster shows more bands', async (t) => {
  const page = await open(t, 'desk');
  await waitRunning(page, 'raster');
  const options = await page.locator('#speed option').allTextContents();
  for (const cycles of [1000, 3000, 10000, 30000]) {
    assert.ok(options.some((o) => o.startsWith(`${cycles} cycles: `)), `${cycles} in ${options}`);
  }
  // The programs need a 386: no speed is named after an older PC.
  assert.doesNotMatch(options.join(), /286|8088|8086/);
  assert.match(options[0], /^1000 cycles: slower than any 386$/);
  assert.equal(await page.locator('#speed').inputValue(), '3000');
  await sleep(1000);
  const slow = bands(await canvasPicture(page));

  const before = (await state(page)).startedAt;
  await page.locator('#speed').selectOption('30000');
  const s = await waitFor(async () => {
    const now = await state(page);
    return now.cycles === 30000 && now.state === 'running' && now;
  }, { timeoutMs: 30000, what: 'raster at 30000 cycles' });
  assert.ok(s.startedAt > before, 'the program was restarted');
  assert.match(await page.locator('#status').textContent(), /^Restarted at the new speed: RASTER\.COM is running/);
  await sleep(1000);
  const fast = bands(await canvasPicture(page));
  // Not ten times as many: both cores give each port access a fixed time
  // of its own, whatever the speed, and raster's pass is mostly port access
  // (DOSBox-X shows 1, 2, 4 and 5 bands at 1000, 3000, 10000 and 30000
  // cycles; a band cut by the screen's edge may count or not).
  t.diagnostic(`bands at 3000 cycles: ${slow}, at 30000: ${fast}`);
  assert.ok(slow >= 1 && fast >= slow + 2, `bands at 3000 cycles: ${slow}, at 30000: ${fast}`);

  await page.locator('#program').selectOption('mousestat');
  await waitRunning(page, 'mousestat');
  assert.match(page.url(), /#program=mousestat&cycles=30000$/);
  await page.reload();
  const again = await waitRunning(page, 'mousestat');
  assert.equal(again.cycles, 30000);
  assert.equal(await page.locator('#speed').inputValue(), '30000');
  assert.equal(await page.locator('#program').inputValue(), 'mousestat');
});

test('desk: Fullscreen puts the player on the whole display, the screen at 4:3', async (t) => {
  const page = await open(t, 'desk');
  await waitRunning(page, 'raster');
  await page.getByRole('button', { name: 'Fullscreen' }).click();
  await waitFor(() => page.evaluate(() => document.fullscreenElement?.id), { what: 'fullscreen', timeoutMs: 5000 })
    .then((id) => assert.equal(id, 'player'));
  const { screen, view } = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { screen: { x: r.x, y: r.y, w: r.width, h: r.height }, view: { w: innerWidth, h: innerHeight } };
  });
  assert.ok(Math.abs(screen.w / screen.h - 4 / 3) < 0.01, `not 4:3: ${JSON.stringify(screen)}`);
  assert.ok(screen.x >= 0 && screen.y >= 0 && screen.x + screen.w <= view.w + 0.5 && screen.y + screen.h <= view.h + 0.5);
  assert.ok(screen.h >= view.h - 1 || screen.w >= view.w - 1, `does not fill ${JSON.stringify(view)}: ${JSON.stringify(screen)}`);
  await page.evaluate(() => document.exitFullscreen());
});

test('desk: with the canvas focused the browser keeps its shortcuts, the program gets its keys', async (t) => {
  const page = await open(t, 'desk');
  await waitRunning(page, 'raster');
  await page.locator('#screen').click();
  // What the page let through to the browser, seen after the canvas's handler.
  await page.evaluate(() => {
    window.taken = [];
    window.addEventListener('keydown', (e) => window.taken.push([e.key, e.defaultPrevented]));
  });
  for (const key of ['F5', 'Control+r', 'F11', 'F12', 'Control+Minus', 'Control+Equal']) await page.keyboard.press(key);
  const taken = await page.evaluate(() => window.taken.filter(([k]) => k !== 'Control'));
  assert.deepEqual(taken.map(([k, prevented]) => `${k} ${prevented}`),
    ['F5 false', 'r false', 'F11 false', 'F12 false', '- false', '= false']);
  await sleep(1000); // raster ends on any key that reaches it
  assert.equal((await state(page)).state, 'running');
  await pressKey(page, 'Escape');
  assert.equal((await waitEnded(page)).exitCode, 0);
  assert.deepEqual((await page.evaluate(() => window.taken)).at(-1), ['Escape', true]);
});

test('desk: Pause alone reaches nothing; Ctrl with Pause on the keyboard is Ctrl-Break', async (t) => {
  const page = await open(t, 'desk');
  await waitRunning(page, 'raster');
  await page.locator('#screen').click();
  await pressKey(page, 'Pause');
  await sleep(1000); // raster ends on any keystroke
  assert.equal((await state(page)).state, 'running');
  await page.keyboard.down('Control');
  await pressKey(page, 'Pause');
  await page.keyboard.up('Control');
  assert.equal((await waitEnded(page)).exitCode, 255);
  assert.match(await page.locator('#status').textContent(), /ended with exit code 255 \(ended by Ctrl-Break\)/);
});
