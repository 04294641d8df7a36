'use strict';
// web/serve.js against requests no browser makes, downloads cut short and
// rebuilds of the folder it serves; web/build.js, serve.js and dist.sh
// writing into a folder that holds a file of the user's, under any umask
// and on a read-only file system. Loopback only.
//
// DOS_BIN names the folder with the built .COM files (default build/).

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn, spawnSync } = require('child_process');

const { REPO, waitFor } = require('../../browser');
const { DOS_BIN } = require('../../emulator');

const SERVE = path.join(REPO, 'web', 'serve.js');
const BUILD = path.join(REPO, 'web', 'build.js');
const DIST = path.join(REPO, 'scripts', 'dist.sh');
const env = { ...process.env, DOS_BIN };

let tmp;
let server;

// `node web/serve.js --port PORT --out out`: { proc, port, output(), exited }
// once it printed its address (or ended).
async function startServe(out, port = 0) {
  const proc = spawn(process.execPath, [SERVE, '--port', String(port), '--out', out], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  proc.stdout.on('data', (d) => { output += d; });
  proc.stderr.on('data', (d) => { output += d; });
  let code;
  const exited = new Promise((resolve) => proc.once('exit', (c) => { code = c; resolve(c); }));
  const found = await waitFor(() => (code !== undefined ? 'ended' : /127\.0\.0\.1:(\d+)\//.exec(output)?.[1]),
    { timeoutMs: 180000, what: 'serve.js to listen' });
  return { proc, port: found === 'ended' ? null : Number(found), output: () => output, exited };
}

// One request as bytes on a socket: the status of the answer (0 when the
// server closed without one).
function rawStatus(port, text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(text));
    let got = '';
    socket.setEncoding('latin1');
    socket.on('data', (d) => { got += d; });
    socket.on('close', () => resolve(Number(/^HTTP\/1\.1 (\d{3})/.exec(got)?.[1] || 0)));
    socket.on('error', reject);
    socket.setTimeout(20000, () => { socket.destroy(); reject(new Error(`no answer to ${JSON.stringify(text)}`)); });
  });
}

// GET path: { status, headers, body (a Buffer) }.
function get(port, urlPath, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: urlPath, headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (d) => chunks.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      res.on('error', reject);
    }).on('error', reject);
  });
}

const fdCount = (pid) => fs.readdirSync(`/proc/${pid}/fd`).length;
const wasmName = (site) => fs.readdirSync(path.join(site, 'emulators')).find((f) => /^wdosbox-x\.[0-9a-f]+\.wasm$/.test(f));

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'dospack-serve-'));
  server = await startServe(path.join(tmp, 'site'));
  assert.ok(server.port, server.output());
});

after(async () => {
  server?.proc.kill();
  await server?.exited;
  fs.rmSync(tmp, { recursive: true, force: true });
});

test('malformed and unservable requests get a 4xx, and the server answers on', async () => {
  const site = path.join(tmp, 'site');
  // A link and a hidden file put into the served folder are not served.
  fs.symlinkSync('index.html', path.join(site, 'linked.html'));
  fs.symlinkSync('dos', path.join(site, 'linkdir'));
  fs.symlinkSync('/etc/passwd', path.join(site, 'passwd'));
  fs.writeFileSync(path.join(site, '.secret'), 'not for the network\n');
  const line = (target) => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`;
  try {
    for (const [request, status] of [
      [line('//['), 404],
      [line('http://['), 400],
      [line('http://a:99999/'), 400],
      [line('http://%zz/'), 400],
      [line('*'), 400],
      [line('index.html'), 400],
      [line('/%zz'), 404],
      [line('/%00'), 404],
      [line('/dos'), 404],
      [line('/dos/../../../../etc/passwd'), 404],
      [line('/linked.html'), 404],
      [line('/linkdir/RASTER.COM'), 404],
      [line('/passwd'), 404],
      [line('/.secret'), 404],
      [line('/dos/.%2e/.secret'), 404],
      [line('/.dospack-build'), 404],
      ['hello\r\n\r\n', 400],
      ['GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nno colon here\r\n\r\n', 400],
      ['DELETE /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n', 405],
      // what a proxy would send: the absolute form is served
      [line('http://127.0.0.1/index.html?x=1'), 200],
    ]) {
      assert.equal(await rawStatus(server.port, request), status, JSON.stringify(request.slice(0, 80)));
      assert.equal((await get(server.port, '/')).status, 200, `still serving after ${JSON.stringify(request.slice(0, 80))}`);
    }
  } finally {
    for (const f of ['linked.html', 'linkdir', 'passwd', '.secret']) fs.rmSync(path.join(site, f));
  }
});

test('If-None-Match: * is a 304 for a file that is there, a 404 for one that is not', async () => {
  const found = await get(server.port, '/index.html', { 'If-None-Match': '*' });
  assert.equal(found.status, 304);
  assert.equal(found.body.length, 0);
  assert.equal((await get(server.port, '/none.html', { 'If-None-Match': '*' })).status, 404);
});

test('downloads cut short give their descriptors back at once', async () => {
  const wasm = `/emulators/${wasmName(path.join(tmp, 'site'))}`;
  const whole = await get(server.port, wasm, { 'Accept-Encoding': 'identity' });
  assert.equal(whole.status, 200);
  const base = fdCount(server.proc.pid);
  // 300 downloads of the DOSBox-X core, 30 at a time, each reset after
  // 1,000 bytes.
  const cut = () => new Promise((resolve, reject) => {
    const socket = net.connect(server.port, '127.0.0.1', () => {
      socket.write(`GET ${wasm} HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: identity\r\n\r\n`);
    });
    let bytes = 0;
    socket.on('data', (d) => {
      bytes += d.length;
      if (bytes >= 1000) {
        socket.resetAndDestroy();
        resolve();
      }
    });
    socket.on('error', reject);
    socket.on('close', () => resolve());
  });
  for (let round = 0; round < 10; round++) await Promise.all(Array.from({ length: 30 }, cut));
  await waitFor(() => fdCount(server.proc.pid) <= base, { timeoutMs: 5000, what: `the descriptors back to ${base} (${fdCount(server.proc.pid)} open)` });
  assert.equal((await get(server.port, wasm, { 'Accept-Encoding': 'identity' })).body.length, whole.body.length);
});

test('rebuilds of the served folder, and a second server on its port, fail no request of a stream', async () => {
  const site = path.join(tmp, 'site');
  const failures = [];
  let answered = 0;
  let building = true;
  // Loads like a browser's: the page, what it names, and the big core
  // (the rebuilds make the same names).
  const page = await get(server.port, '/');
  const wanted = ['/', ...[...page.body.toString().matchAll(/(?:src|href)="([^"#:]+)"/g)].map((m) => `/${m[1]}`), `/emulators/${wasmName(site)}`];
  assert.ok(wanted.length > 10, wanted.join(' '));
  const client = async () => {
    while (building) {
      for (const p of wanted) {
        if (!building) break;
        const r = await get(server.port, p, { 'Accept-Encoding': p.endsWith('.wasm') ? 'identity' : 'br, gzip' })
          .catch((e) => ({ status: e.message, headers: {}, body: Buffer.alloc(0) }));
        answered++;
        if (r.status !== 200 || Number(r.headers['content-length']) !== r.body.length) {
          failures.push(`${p}: ${r.status}, ${r.body.length} of ${r.headers['content-length']} bytes`);
        }
      }
    }
  };
  const clients = Array.from({ length: 8 }, client);
  const run = (args) => new Promise((resolve) => {
    const p = spawn(process.execPath, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    p.stdout.on('data', (d) => { output += d; });
    p.stderr.on('data', (d) => { output += d; });
    p.on('exit', (code) => resolve({ code, output }));
  });
  try {
    const folder = () => fs.statSync(site).ino;
    for (let i = 0; i < 3; i++) {
      const was = folder();
      const r = await run([BUILD, site]);
      assert.equal(r.code, 0, r.output);
      assert.notEqual(folder(), was, 'the folder replaced whole');
    }
    // A second server on the same port fails before building anything.
    const was = folder();
    const second = await run([SERVE, '--port', String(server.port), '--out', site]);
    assert.equal(second.code, 1);
    assert.match(second.output, /^serve\.js: cannot listen on 127\.0\.0\.1:\d+: .*EADDRINUSE/);
    assert.equal(folder(), was, 'not rebuilt');
  } finally {
    building = false;
    await Promise.all(clients);
  }
  assert.deepEqual(failures, []);
  assert.ok(answered > 50, `${answered} answers`);
  assert.equal(server.proc.exitCode, null, 'the first server runs on');
  const leftovers = fs.readdirSync(tmp).filter((f) => f !== 'site');
  assert.deepEqual(leftovers, [], 'no build folders left beside it');
});

test('no command deletes a file of the user\'s in its output folder', async () => {
  // [what, command, its exit status, what it says]
  const rows = [
    ['build.js', (dir) => [process.execPath, BUILD, dir], 1, /holds files the page's build did not write \(thesis\.txt\)/],
    ['serve.js --out', (dir) => [process.execPath, SERVE, '--port', '0', '--out', dir], 1, /holds files the page's build did not write \(thesis\.txt\)/],
    // dist.sh writes its own files beside the others
    ['dist.sh --out', (dir) => [DIST, '--bin', DOS_BIN, '--out', dir], 0, /dospack\.img/],
  ];
  for (const [what, command, status, says] of rows) {
    const parent = fs.mkdtempSync(path.join(tmp, 'user-'));
    const dir = path.join(parent, 'mywork');
    fs.mkdirSync(dir);
    fs.writeFileSync(path.join(dir, 'thesis.txt'), 'three years of work\n');
    const [cmd, ...args] = command(dir);
    const r = spawnSync(cmd, args, { env, encoding: 'utf8', timeout: 120000 });
    assert.equal(r.status, status, `${what}: ${r.stderr}`);
    assert.match(r.stdout + r.stderr, says, what);
    assert.equal(fs.readFileSync(path.join(dir, 'thesis.txt'), 'utf8'), 'three years of work\n', what);
    if (status) {
      assert.deepEqual(fs.readdirSync(dir), ['thesis.txt'], `${what}: nothing written`);
      assert.deepEqual(fs.readdirSync(parent), ['mywork'], `${what}: nothing left beside it`);
    }
  }
  // A file added to a built folder makes it the user's too.
  const built = path.join(tmp, 'built');
  assert.equal(spawnSync(process.execPath, [BUILD, built], { env }).status, 0);
  fs.writeFileSync(path.join(built, 'dos', 'notes.txt'), 'mine\n');
  const r = spawnSync(process.execPath, [BUILD, built], { env, encoding: 'utf8' });
  assert.equal(r.status, 1);
  assert.match(r.stderr, /holds files the page's build did not write \(dos\/notes\.txt\)/);
  assert.equal(fs.readFileSync(path.join(built, 'dos', 'notes.txt'), 'utf8'), 'mine\n');
  fs.rmSync(built, { recursive: true });
});

test('the page\'s folder and the release files come out 644 and 755 under umask 077', () => {
  const out = path.join(tmp, 'masked');
  for (const command of [`exec node "${BUILD}" "${out}/web"`, `exec "${DIST}" --bin "${DOS_BIN}" --out "${out}"`]) {
    const r = spawnSync('sh', ['-c', `umask 077 && ${command}`], { env, encoding: 'utf8', timeout: 120000 });
    assert.equal(r.status, 0, r.stderr);
  }
  const modes = (dir) => fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    const mode = (fs.statSync(p).mode & 0o777).toString(8);
    return e.isDirectory() ? [[p, mode, '755'], ...modes(p)] : [[p, mode, '644']];
  });
  const wrong = modes(out).filter(([, mode, want]) => mode !== want);
  assert.deepEqual(wrong, []);
  fs.rmSync(out, { recursive: true });
});

test('a read-only file system gets one sentence, not a stack trace', (t) => {
  // A read-only view of a folder, in a mount namespace of its own.
  const readOnly = (dir, command) => spawnSync('unshare', ['-m', 'sh', '-c',
    `mount --bind "${dir}" "${dir}" && mount -o remount,bind,ro "${dir}" && ${command}`], { env, encoding: 'utf8', timeout: 60000 });
  const probe = readOnly(tmp, 'true');
  if (probe.status !== 0) {
    t.skip(`no mount namespace here: ${probe.stderr.trim()}`);
    return;
  }
  const site = path.join(tmp, 'site');
  for (const [what, command, status, says] of [
    ['build.js', `exec node "${BUILD}" "${tmp}/ro-site"`, 1, /^build\.js: cannot write .*ro-site.* \(a read-only file system\): the page needs a folder it can write\n$/],
    ['run.sh --web', `exec "${REPO}/run.sh" --web --port 1`, 1, /^run\.sh: .* cannot be written \(a read-only checkout\?\).*\n$/],
  ]) {
    const r = readOnly(what === 'run.sh --web' ? REPO : tmp, command);
    assert.equal(r.status, status, `${what}: ${r.stderr}`);
    assert.match(r.stderr, says, what);
  }
  assert.ok(fs.existsSync(path.join(site, 'index.html')));
});
