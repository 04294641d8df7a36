'use strict';
// How the page travels: what serve.js sends for each request (encodings,
// caching), a cold visit and a second one as the server counts them, the
// page offline, the built folder on a plain static server under a
// sub-path, and serve.js --network.

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { spawn } = require('child_process');
const {
  REPO, waitFor, launchBrowser, startCountingServer, openWatched, waitKept, waitRunning, waitText,
} = require('../../browser');
const { DOS_BIN, cores, PAGE_CORE, defaultCycles } = require('../../emulator');
const { build } = require('../../web/build');

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-load-'));
let site;
before(() => {
  site = build(path.join(tmp, 'site'), { dosBin: DOS_BIN }).out;
});
after(() => fs.rmSync(tmp, { recursive: true, force: true }));

// Each core and the name of its script in the emulator package.
const CORES = Object.fromEntries(cores().map((c) => [c.id, c.files.script]));
// The built folder's file of that name before hashing (emulators/wdosbox.wasm).
const hashedFile = (name) => {
  const dir = path.dirname(name);
  const [base, ext] = path.basename(name).split(/\.(?=[A-Za-z]+$)/);
  const found = fs.readdirSync(path.join(site, dir)).find((f) => new RegExp(`^${base}\\.[0-9a-f]{12}\\.${ext}$`).test(f));
  assert.ok(found, `no hashed ${name} in the build`);
  return path.posix.join(dir, found);
};

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const DECODE = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync };

test('serve.js sends the smallest encoding the browser takes, hashed names for good, the rest with 304 when unchanged', async () => {
  const server = await startCountingServer({ root: site });
  try {
    const wasm = hashedFile('emulators/wdosbox-x.wasm');
    const app = hashedFile('app.js');
    for (const { file, ask, encoding, kept, type } of [
      { file: 'index.html', ask: 'gzip, deflate, br', encoding: 'br', kept: false, type: 'text/html' },
      { file: app, ask: 'gzip', encoding: 'gzip', kept: true, type: 'text/javascript' },
      { file: wasm, ask: 'br;q=0, gzip', encoding: 'gzip', kept: true, type: 'application/wasm' },
      { file: wasm, ask: '', encoding: null, kept: true, type: 'application/wasm' },
      { file: hashedFile('dos/RASTER.COM'), ask: 'br', encoding: null, kept: true, type: 'application/octet-stream' },
      { file: 'sw.js', ask: 'br', encoding: 'br', kept: false, type: 'text/javascript' },
    ]) {
      const what = `${file} for "${ask}"`;
      const urlPath = file === 'index.html' ? '' : file;
      const res = await get(`${server.url}${urlPath}`, ask ? { 'Accept-Encoding': ask } : {});
      assert.equal(res.status, 200, what);
      assert.equal(res.headers['content-encoding'], encoding ?? undefined, what);
      assert.ok(res.headers['content-type'].startsWith(type), `${what}: ${res.headers['content-type']}`);
      const plain = fs.readFileSync(path.join(site, file));
      assert.ok((encoding ? DECODE[encoding](res.body) : res.body).equals(plain), `${what}: not the file's bytes`);
      if (encoding) assert.ok(res.body.length < plain.length, `${what}: ${res.body.length} bytes, no smaller`);
      assert.equal(Number(res.headers['content-length']), res.body.length, what);
      // An answer that depends on Accept-Encoding says so, for caches.
      assert.equal(res.headers.vary, file.endsWith('.COM') ? undefined : 'Accept-Encoding', what);
      assert.equal(res.headers['cache-control'], kept ? 'public, max-age=31536000, immutable' : 'no-cache', what);

      const again = await get(`${server.url}${urlPath}`, { 'Accept-Encoding': ask, 'If-None-Match': res.headers.etag });
      assert.equal(again.status, 304, `${what} asked again`);
      assert.equal(again.body.length, 0);
    }
  } finally {
    await server.stop();
  }
});

// What the server answered since `from`, less the browser's own check
// whether the service worker changed.
const answeredSince = (server, from) => server.requests().slice(from).filter((q) => !q.path.endsWith('/sw.js'));

for (const [core, glue] of Object.entries(CORES)) {
  test(`${core}: a cold visit loads each file once, compressed; a second loads nothing; offline it plays`, async (t) => {
    const server = await startCountingServer({ root: site });
    const browser = await launchBrowser({ serviceWorkers: 'allow' });
    t.after(async () => {
      await browser.close();
      await server.stop();
    });
    const url = `${server.url}#program=raster&cycles=${defaultCycles()}&core=${core}`;

    const cold = await openWatched(browser.context, url);
    await waitRunning(cold.page, 'raster');
    // The service worker, once it runs, fetches again what the page loaded:
    // from the browser's cache, or with a 304 for the files without a hash.
    const all = server.requests();
    const first = all.filter((q) => q.status !== 304);
    assert.ok(all.filter((q) => q.status === 304).every((q) => !/[0-9a-f]{12}/.test(q.path)), 'hashed files asked again');
    const paths = first.map((q) => q.path);
    assert.deepEqual(paths.filter((p, i) => paths.indexOf(p) !== i), [], 'fetched twice');
    // The loader asks for its core's script twice (to run it, and again for
    // its worker): the browser keeps it the first time.
    assert.equal(paths.filter((p) => p.includes(`/${glue}.`)).length, 2, `${glue}'s script and wasm, once each`);
    for (const q of first) {
      assert.equal(q.status, 200, q.path);
      const file = path.join(site, q.path.endsWith('/') ? 'index.html' : q.path);
      if (fs.existsSync(`${file}.br`)) {
        assert.equal(q.encoding, 'br', q.path);
        assert.equal(q.bytes, fs.statSync(`${file}.br`).size, q.path);
      }
    }
    const sent = first.reduce((n, q) => n + q.bytes, 0);
    assert.ok(server.bytes() < sent + 2000 * first.length, `${server.bytes()} bytes over the wire for ${sent} of files`);
    assert.deepEqual([cold.seen.outside, cold.seen.failed, cold.seen.errors], [[], [], []]);
    t.diagnostic(`cold: ${first.length} requests, ${server.bytes()} bytes`);
    await waitKept(cold.page);
    await cold.page.close();

    const from = server.requests().length;
    const bytes = server.bytes();
    const second = await openWatched(browser.context, url);
    await waitRunning(second.page, 'raster');
    assert.deepEqual(answeredSince(server, from), [], 'asked of the server on the second visit');
    assert.deepEqual(second.seen.responses.filter((r) => r.from !== 'service worker'), [], 'not from the service worker');
    t.diagnostic(`second visit: ${server.bytes() - bytes} bytes over the wire`);
    await second.page.close();

    await server.stop();
    const offline = await openWatched(browser.context, url);
    await waitRunning(offline.page, 'raster');
    // (the text is read with the font of the page's own core)
    if (core === PAGE_CORE) await waitText(offline.page, 0, 'HI EVERYONE !');
    assert.deepEqual([offline.seen.failed, offline.seen.errors], [[], []]);
  });
}

test('the built folder plays from a plain static server under a sub-path, and again from its service worker', async (t) => {
  const root = path.join(tmp, 'static');
  fs.mkdirSync(path.join(root, 'games'), { recursive: true });
  fs.cpSync(site, path.join(root, 'games', 'dospack'), { recursive: true });
  const python = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', root],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  python.stdout.on('data', (d) => { out += d; });
  python.stderr.on('data', (d) => { out += d; });
  const browser = await launchBrowser({ serviceWorkers: 'allow' });
  t.after(async () => {
    await browser.close();
    python.kill();
  });
  const port = await waitFor(() => /port (\d+)/.exec(out)?.[1], { what: 'python3 -m http.server to listen' });
  const url = `http://127.0.0.1:${port}/games/dospack/`;

  for (const visit of ['first', 'second']) {
    const { page, seen } = await openWatched(browser.context, `${url}#program=raster`);
    await waitRunning(page, 'raster');
    await waitText(page, 0, 'HI EVERYONE !');
    assert.deepEqual([seen.outside, seen.failed, seen.errors], [[], [], []], visit);
    assert.deepEqual(seen.requests.filter((u) => !u.startsWith(url) && !u.startsWith('blob:')), [], `${visit}: outside the folder`);
    if (visit === 'first') {
      assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.ready).scope), url);
      await waitKept(page);
    } else {
      assert.deepEqual(seen.responses.filter((r) => r.from !== 'service worker'), [], 'the second visit from the service worker');
    }
    await page.close();
  }
});

test('serve.js --network listens beyond 127.0.0.1 and says what that exposes; without it only 127.0.0.1 answers; Ctrl-C ends it with 130', async (t) => {
  const outward = Object.values(os.networkInterfaces()).flat().find((a) => a && a.family === 'IPv4' && !a.internal)?.address;
  const reaches = (host, port) => new Promise((resolve) => {
    const socket = net.connect({ host, port }, () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
  for (const network of [true, false]) {
    const proc = spawn(process.execPath, [path.join(REPO, 'web/serve.js'), '--port', '0', '--out', path.join(tmp, `net-${network}`),
      ...(network ? ['--network'] : [])], { env: { ...process.env, DOS_BIN }, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    proc.stdout.on('data', (d) => { out += d; });
    proc.stderr.on('data', (d) => { out += d; });
    const exited = new Promise((resolve) => proc.once('exit', (code) => resolve(code)));
    t.after(() => proc.kill());
    const port = Number(await waitFor(() => /127\.0\.0\.1:(\d+)\//.exec(out)?.[1], { timeoutMs: 180000, what: 'serve.js to listen' }));
    assert.ok(await reaches('127.0.0.1', port));
    if (network) {
      await waitFor(() => /Anyone who can reach this machine on port \d+ can load the page and everything in .*nothing else/.test(out),
        { what: 'the line on what --network exposes' });
      if (outward) assert.match(out, new RegExp(`on the network at http://${outward.replaceAll('.', '\\.')}:${port}/`));
    } else {
      assert.doesNotMatch(out, /network/);
    }
    if (outward) assert.equal(await reaches(outward, port), network, `reached at ${outward}`);
    else t.diagnostic('no network but the loopback here: only 127.0.0.1 tried');
    proc.kill('SIGINT');
    assert.equal(await exited, 130, 'the exit status after Ctrl-C');
  }
});
