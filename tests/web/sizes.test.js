'use strict';
// The page at every size and for every reader: a table of viewports from
// 320 x 480 to 2560 x 1440, upright and on the side, with a mouse and with
// touch, where the screen (at 4:3, as large as room allows) and the keys
// on screen lie inside the viewport, each choice shows its value whole and
// the status line is never cut; the end notice over none
// of a program's text; and the text view of raster, which opens into
// sight, reads its title texts only and tells a screen reader nothing
// while the bars run.
//
// DOS_BIN names the folder with the built .COM files (default build/).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

const {
  launchBrowser, startServer, openChecked, waitRunning, waitEnded, canvasPicture, screenRows, screenFont, sleep,
} = require('../../browser');

const DEVICES = {
  desk: { viewport: { width: 1280, height: 800 } },
  touch: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 },
};
const SIZES = [[320, 480], [360, 640], [375, 667], [390, 844], [414, 896], [400, 600], [500, 700], [600, 800], [768, 1024], [800, 1280],
  [1080, 1920], [1440, 2560]];

let server;
const browsers = {};

before(async () => {
  const launched = await Promise.all([startServer(), screenFont(), ...Object.values(DEVICES).map((d) => launchBrowser(d))]);
  [server] = launched;
  Object.keys(DEVICES).forEach((name, i) => { browsers[name] = launched[2 + i]; });
});

after(async () => {
  await Promise.all(Object.values(browsers).map((b) => b.close()));
  await server?.stop();
});

const open = async (t, device, suffix) => (await openChecked(t, browsers[device].context, server.url + suffix)).page;
const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// What does not fit at the page's present size, as words.
const misfits = (page) => page.evaluate(() => {
  const vw = document.documentElement.clientWidth;
  const vh = innerHeight;
  const out = [];
  const s = document.getElementById('screen').getBoundingClientRect();
  if (s.left < -0.5 || s.top < -0.5 || s.right > vw + 0.5 || s.bottom > vh + 0.5) {
    out.push(`screen at ${[s.left, s.top, s.right, s.bottom].map(Math.round)}`);
  }
  if (Math.abs(s.width / s.height - 4 / 3) > 0.01) out.push(`screen not 4:3 (${Math.round(s.width)}x${Math.round(s.height)})`);
  // As large as the viewport allows in one direction or the other.
  if (s.width < 0.5 * vw && s.height < 0.5 * vh) out.push(`screen of ${Math.round(s.width)}x${Math.round(s.height)} too small`);
  for (const key of document.querySelectorAll('#keys:not([hidden]) button')) {
    const r = key.getBoundingClientRect();
    if (r.top < 0 || r.bottom > vh + 0.5 || r.left < 0 || r.right > vw + 0.5) out.push(`key ${key.textContent} outside`);
  }
  for (const select of document.querySelectorAll('select')) {
    // The shown value laid out as text in the select's font, against the
    // room the select has for it beside its arrow (20 px).
    const cs = getComputedStyle(select);
    const probe = document.createElement('span');
    probe.style.cssText = `position:absolute;visibility:hidden;white-space:pre;font:${cs.font}`;
    probe.textContent = select.selectedOptions[0].text;
    document.body.append(probe);
    const need = probe.getBoundingClientRect().width;
    probe.remove();
    const room = select.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight) - 20;
    const r = select.getBoundingClientRect();
    if (need > room || r.left < 0 || r.right > vw) out.push(`${select.id} "${probe.textContent}" in ${Math.round(room)} px`);
  }
  const status = document.getElementById('status');
  if (status.scrollHeight > status.clientHeight + 1 || status.getBoundingClientRect().right > vw) out.push('the status line cut');
  for (const b of document.querySelectorAll('button')) {
    const r = b.getBoundingClientRect();
    if (b.offsetParent && (r.left < 0 || r.right > vw)) out.push(`button ${b.textContent} outside`);
  }
  return out;
});

for (const device of Object.keys(DEVICES)) {
  test(`${device}: at every size, upright and on the side, the screen is inside the viewport, the choices and the status whole`, async (t) => {
    const page = await open(t, device, '#program=mousestat');
    await waitRunning(page, 'mousestat');
    // The keys on screen shown at every size, at the desk too.
    if (device === 'desk') await page.getByRole('button', { name: 'Keys' }).click();
    const bad = [];
    for (const [w, h] of SIZES) {
      for (const [width, height] of [[w, h], [h, w]]) {
        await page.setViewportSize({ width, height });
        await settle(page);
        for (const m of await misfits(page)) bad.push(`${width}x${height}: ${m}`);
      }
    }
    assert.deepEqual(bad, []);
  });
}

// The rows of text of the canvas with the page box of each, for the rows
// that are not blank.
async function textRowBoxes(page) {
  const rows = await screenRows(await canvasPicture(page));
  const box = await page.locator('#screen').boundingBox();
  return rows.map((text, r) => ({ text, top: box.y + (r / rows.length) * box.height, bottom: box.y + ((r + 1) / rows.length) * box.height }))
    .filter((row) => row.text.trim());
}

test('the end notice hides none of the program\'s text, upright, on the side and small', async (t) => {
  for (const [program, key, size] of [
    ['raster', 'Space', [1280, 800]], ['raster', 'Space', [320, 480]], ['raster', 'Space', [844, 390]],
    ['mousestat', 'Escape', [390, 844]], ['farewell', 'Space', [667, 375]],
  ]) {
    const page = await open(t, 'desk', `#program=${program}&cycles=30000&core=dosbox`);
    await page.setViewportSize({ width: size[0], height: size[1] });
    await waitRunning(page, program);
    await page.locator('#screen').click();
    if (program === 'farewell') await sleep(500);
    await page.keyboard.down(key);
    await sleep(150);
    await page.keyboard.up(key);
    await waitEnded(page);
    const notice = await page.locator('#ended').boundingBox();
    const rows = await textRowBoxes(page);
    assert.ok(rows.length > 0, `${program}: no text on the last screen`);
    const hidden = rows.filter((row) => row.bottom > notice.y + 0.5 && row.top < notice.y + notice.height - 0.5);
    assert.deepEqual(hidden.map((row) => row.text.trim()), [], `${program} at ${size.join('x')}`);
    await page.close();
  }
});

test('raster: the text view opens into sight, reads the title texts alone and tells nothing while the bars run', async (t) => {
  const page = await open(t, 'desk', '#program=raster');
  await waitRunning(page, 'raster');
  await page.getByRole('button', { name: 'Text', exact: true }).click();
  const view = page.locator('#screen-text');
  await page.waitForFunction(() => document.getElementById('screen-text').textContent.includes('Press Any Key'));
  await sleep(500); // a smooth scroll, if any, ends
  const inSight = await page.locator('#text-view').evaluate((e) => {
    const r = e.getBoundingClientRect();
    return r.top >= 0 && r.top < innerHeight - 40;
  });
  assert.equal(inSight, true, 'the text view is below the fold');
  assert.deepEqual((await view.textContent()).split('\n').map((r) => r.trim()).filter(Boolean), [
    'HI EVERYONE !', '-------------', 'This is the example for the RASTER EFFECT wrote by VELDRANO', 'Press Any Key To Continue',
  ]);
  // Every change of the live region over 5 s of bars.
  const told = await page.evaluate(async () => {
    const said = document.getElementById('screen-said');
    let changes = 0;
    const watch = new MutationObserver(() => { changes++; });
    watch.observe(said, { childList: true, characterData: true, subtree: true });
    await new Promise((r) => setTimeout(r, 5000));
    watch.disconnect();
    return changes;
  });
  assert.equal(told, 0, 'the live region changed while only the bars moved');
  assert.ok((await page.evaluate(() => window.dospack.frames)) > 50, 'the bars ran');
});
