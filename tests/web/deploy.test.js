'use strict';
// A deploy as a returning visitor meets it: build A served and visited,
// then build B (raster's title changed, so B's page names another
// RASTER.COM) put in its place, on a plain static server that keeps the
// files' dates as the deploy left them (days back, so that a browser may
// keep them by heuristic freshness), and through the development server
// after a rebuild. Every load runs one build whole, the page and its
// program; the first load after the deploy learns of B while it runs A, the
// second runs B; offline, every program of B plays.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const {
  waitFor, launchBrowser, openWatched, waitKept, waitRunning, canvasPicture, screenRows,
} = require('../../browser');
const { DOS_BIN, programs } = require('../../emulator');
const { build } = require('../../web/build');
const { serve } = require('../../web/serve');

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-deploy-'));
const TITLES = { A: 'HI EVERYONE !', B: 'HI EVERYBODY!' };
const sites = {};
// What the page's build takes from the build folder: the programs and the
// floppy's boot loader.
const BUILT = [...programs().map((p) => p.dos), 'DOSBOOT.BIN'];
before(() => {
  // B's programs: raster with its title changed, the others as they are.
  const binB = path.join(tmp, 'bin-b');
  fs.mkdirSync(binB);
  for (const f of BUILT) fs.copyFileSync(path.join(DOS_BIN, f), path.join(binB, f));
  const raster = fs.readFileSync(path.join(DOS_BIN, 'RASTER.COM'), 'latin1');
  assert.equal(raster.split(TITLES.A).length, 2, "raster's title, once in RASTER.COM");
  fs.writeFileSync(path.join(binB, 'RASTER.COM'), raster.replace(TITLES.A, TITLES.B), 'latin1');
  for (const [name, dosBin] of [['A', DOS_BIN], ['B', binB]]) sites[name] = build(path.join(tmp, `site-${name}`), { dosBin });
});
after(() => fs.rmSync(tmp, { recursive: true, force: true }));

const DAY = 24 * 3600 * 1000;
// Every file under dir dated `ms` back.
function dateBack(dir, ms) {
  const when = new Date(Date.now() - ms);
  for (const e of fs.readdirSync(dir, { withFileTypes: true, recursive: true })) fs.utimesSync(path.join(e.parentPath ?? e.path, e.name), when, when);
}

// The name of a build, as its page carries it.
const BUILD_META = /<meta name="dospack-build" content="([0-9a-f]+)">/;
const buildOf = (site) => BUILD_META.exec(fs.readFileSync(path.join(site.out, 'index.html'), 'utf8'))[1];

// The build a tab's page is of and the build of the raster it shows (by
// its title), once raster runs.
async function shown(page) {
  await waitRunning(page, 'raster');
  const build = await page.evaluate(() => document.querySelector('meta[name="dospack-build"]').content);
  const pageBuild = Object.keys(sites).find((k) => build === buildOf(sites[k]));
  const programBuild = await waitFor(async () => {
    const title = (await screenRows(await canvasPicture(page)))[0] || '';
    return Object.keys(TITLES).find((k) => title.includes(TITLES[k]));
  }, { what: "raster's title" });
  return `page ${pageBuild}, program ${programBuild}`;
}

// The deploy: A visited, B in its place (deploy()), two loads, then every
// program offline (goOffline()).
async function scenario(t, { url, deploy, goOffline }) {
  const browser = await launchBrowser({ serviceWorkers: 'allow' });
  t.after(() => browser.close());
  const first = await openWatched(browser.context, `${url}#program=raster`);
  assert.equal(await shown(first.page), 'page A, program A', 'the visit before the deploy');
  await waitKept(first.page);
  await first.page.close();

  await deploy();
  const tab = await openWatched(browser.context, `${url}#program=raster`);
  // Build A from its worker, which finds B on the server and keeps it whole;
  // the page says so and takes B at its next run (or, when B was kept
  // before A's program started, at once).
  const firstLoad = await shown(tab.page);
  assert.ok(['page A, program A', 'page B, program B'].includes(firstLoad), `the first load after the deploy: ${firstLoad}`);
  if (firstLoad === 'page A, program A') {
    await waitFor(() => tab.page.evaluate(() => window.dospackOffline.newBuild), { what: 'the page to learn of build B' });
    assert.match(await tab.page.locator('#new-build').textContent(), /A new version of this page is ready: it starts with the next run\./);
  }
  await tab.page.reload();
  assert.equal(await shown(tab.page), 'page B, program B', 'the second load after the deploy');
  await waitKept(tab.page);
  assert.deepEqual([tab.seen.failed, tab.seen.errors, tab.seen.outside], [[], [], []]);
  await tab.page.close();

  await goOffline();
  const offline = await openWatched(browser.context, `${url}#program=raster`);
  assert.equal(await shown(offline.page), 'page B, program B', 'offline');
  for (const { name } of programs()) {
    await offline.page.evaluate((n) => { location.hash = `program=${n}`; }, name);
    await waitRunning(offline.page, name);
  }
  assert.deepEqual([offline.seen.failed, offline.seen.errors], [[], []], 'offline');
  // A core never played here: plain words, and no program's screen left.
  await offline.page.evaluate(() => { location.hash = 'program=raster&core=dosbox'; });
  const failed = await waitFor(async () => {
    const s = await offline.page.evaluate(() => ({ state: window.dospack.state, core: window.dospack.core, said: document.getElementById('status').textContent }));
    return s.core === 'dosbox' && s.state === 'failed' && /needs the network/.test(s.said) && s;
  }, { what: 'the start on a core not kept to fail' });
  assert.match(failed.said, /^DOSBox is not kept on this device yet: it needs the network once\./);
  assert.ok((await canvasPicture(offline.page)).rgb.every((b) => b === 0), 'the screen still shows a program');
}

test('a deploy on a plain static server that keeps the files\' dates: whole builds, B by the second load, offline every program', async (t) => {
  const root = path.join(tmp, 'static');
  const served = path.join(root, 'games', 'dospack');
  const place = (site, age) => {
    fs.rmSync(served, { recursive: true, force: true });
    fs.cpSync(site.out, served, { recursive: true });
    dateBack(served, age);
  };
  place(sites.A, 10 * DAY);
  const python = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', root],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  python.stdout.on('data', (d) => { out += d; });
  python.stderr.on('data', (d) => { out += d; });
  const exited = new Promise((r) => python.once('exit', r));
  t.after(() => python.kill());
  const port = await waitFor(() => /port (\d+)/.exec(out)?.[1], { what: 'python3 -m http.server to listen' });
  await scenario(t, {
    url: `http://127.0.0.1:${port}/games/dospack/`,
    deploy: () => place(sites.B, 1 * DAY),
    goOffline: async () => {
      python.kill();
      await exited;
    },
  });
});

// A port that was free a moment ago, for a server started twice on it.
const freePort = () => new Promise((resolve, reject) => {
  const s = net.createServer().listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
  s.on('error', reject);
});

test('the development server after a rebuild: whole builds, B by the second load, offline every program', async (t) => {
  const out = path.join(tmp, 'dev');
  const binOf = (site) => path.join(tmp, `bin-${site}`);
  fs.mkdirSync(binOf('a'));
  for (const f of BUILT) fs.copyFileSync(path.join(DOS_BIN, f), path.join(binOf('a'), f));
  build(out, { dosBin: binOf('a') });
  const port = await freePort();
  let server = await serve(out, port);
  t.after(() => server.close());
  const stop = () => new Promise((r) => {
    server.closeAllConnections();
    server.close(r);
  });
  await scenario(t, {
    url: `http://127.0.0.1:${port}/`,
    deploy: async () => {
      await stop();
      build(out, { dosBin: binOf('b') });
      server = await serve(out, port);
    },
    goOffline: stop,
  });
});
