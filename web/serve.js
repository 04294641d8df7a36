#!/usr/bin/env node
'use strict';
// Builds the page (build.js) and serves it, on 127.0.0.1 only unless asked.
//
// Usage: node web/serve.js [--port N] [--out DIR] [--network]
//   --port N     port to listen on (default 8080; 0 picks a free one)
//   --out DIR    where the page is built (default build/web in the repository)
//   --network    listen on every network of this machine (a phone on the same
//                Wi-Fi can open the page), not only on 127.0.0.1
// The .COM files come from $DOS_BIN or the repository's build/.
// It takes the port before it builds (a second server on a port in use
// ends there, the first one's folder untouched) and prints the address to
// open once the page is built; Ctrl-C stops it.
//
// Only the folder's regular files are served, reached through no symbolic
// link and no hidden name (.NAME); a request it cannot make sense of is a
// 400, and no request ends the server.
//
// Each file goes out compressed when the build made a smaller copy beside
// it (NAME.br, NAME.gz) and the browser takes that encoding. Files with a
// hashed name (build.js) may be kept by the browser for good; the others,
// the page first, are asked for again on each visit and answered with 304
// when unchanged.

const fs = require('fs');
const http = require('http');
const { parseArgs } = require('util');
const path = require('path');
const os = require('os');
const { build, outFolder, BuildError, HASHED } = require('./build');
const { wholeNumber } = require('../emulator/numbers');

const HOST = '127.0.0.1';
const ANY_HOST = '0.0.0.0';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.com': 'application/octet-stream',
  '.zip': 'application/zip',
  '.jsdos': 'application/zip',
  '.img': 'application/octet-stream',
};
// The encodings build.js makes, in the order they are preferred.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The emulator's loader evaluates code and starts its worker from a blob:
// URL; everything else comes from this server.
const CSP = [
  "default-src 'self'",
  "script-src 'self' 'unsafe-eval' blob:",
  "worker-src 'self' blob:",
  "connect-src 'self' blob: data:",
  "img-src 'self' data: blob:",
  "style-src 'self'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
].join('; ');

function usage(message) {
  console.error(`serve.js: ${message}\nusage: node web/serve.js [--port N] [--out DIR] [--network]`);
  process.exit(2);
}

// { port, out, network } from the command line; a mistake in it ends with
// the usage.
function readArgs(argv) {
  let values;
  try {
    ({ values } = parseArgs({
      args: argv,
      options: { port: { type: 'string', default: '8080' }, out: { type: 'string' }, network: { type: 'boolean', default: false } },
    }));
  } catch (e) {
    usage(e.message);
  }
  const port = wholeNumber(values.port, 0, 65535);
  if (port === null) usage(`bad port: ${values.port} (a whole number from 0 to 65535)`);
  return { ...values, port };
}

// The path of a request's target: its origin form (/a/b?q) or absolute
// form (http://host/a/b); null for anything else, which is answered 400.
function targetPath(target) {
  if (target.startsWith('/')) return target.replace(/[?#].*$/s, '');
  if (!/^https?:\/\//i.test(target)) return null;
  try {
    return new URL(target).pathname;
  } catch {
    return null;
  }
}

// The names along a request path inside the served folder, or null for a
// path outside it or through a hidden name (.git, .env: dotfiles are not
// served).
function namesFor(urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (rel.includes('\0')) return null;
  if (rel.endsWith('/')) rel += 'index.html';
  const names = path.posix.normalize(`/${rel}`).split('/').filter(Boolean);
  return names.length && !names.some((n) => n.startsWith('.')) ? names : null;
}

// The encodings of an Accept-Encoding header that it does not refuse (q=0).
function accepted(header = '') {
  const taken = new Set();
  for (const part of header.toLowerCase().split(',')) {
    const [name, ...params] = part.trim().split(';').map((p) => p.trim());
    const q = params.find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

const MISSING = new Set(['ENOENT', 'ENOTDIR', 'ELOOP']);
const lstatOrNull = (p) => fs.lstatSync(p, { throwIfNoEntry: false }) || null;

// Opens root/dirs.../name as a regular file reached through no symbolic
// link: { fd, stat }, or null when there is no such file. (Opening and
// looking up take microseconds on a folder in the page cache: done at
// once, as the server's own answers are.)
function openPlain(root, names, suffix = '') {
  let dir = root;
  for (const name of names.slice(0, -1)) {
    dir = path.join(dir, name);
    if (!lstatOrNull(dir)?.isDirectory()) return null;
  }
  let fd;
  try {
    fd = fs.openSync(path.join(dir, names.at(-1) + suffix), fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
  } catch (e) {
    if (MISSING.has(e.code)) return null;
    throw e;
  }
  const stat = fs.fstatSync(fd);
  if (stat.isFile()) return { fd, stat };
  fs.closeSync(fd);
  return null;
}

// What to send for names: the file itself or a compressed copy, opened
// (the answer is read from that descriptor, so a rebuild that replaces the
// folder cannot take it away), its encoding, and whether copies exist
// (the answer then varies). Null when the file is not there.
function openVariant(root, names, acceptEncoding) {
  const plain = openPlain(root, names);
  if (!plain) return null;
  const taken = accepted(acceptEncoding);
  let varies = false;
  let chosen = null;
  try {
    for (const [encoding, ext] of ENCODINGS) {
      if (!chosen && taken.has(encoding)) {
        const copy = openPlain(root, names, ext);
        if (copy) {
          chosen = { ...copy, encoding };
          varies = true;
          continue;
        }
      }
      if (!varies) varies = Boolean(lstatOrNull(path.join(root, ...names) + ext));
    }
  } catch (e) {
    fs.closeSync(plain.fd);
    throw e;
  }
  if (!chosen) return { ...plain, encoding: null, varies };
  fs.closeSync(plain.fd);
  return { ...chosen, varies };
}

// build.js replaces the folder whole by renaming, and for a moment there
// is none: a file not found is looked for once more, in the folder that
// took the place of the one it was missing from (waiting for it while
// there is none, up to SWAP_WAIT_MS).
const SWAP_WAIT_MS = 2000;

async function openServed(root, names, acceptEncoding) {
  const found = openVariant(root, names, acceptEncoding);
  if (found) return found;
  const until = Date.now() + SWAP_WAIT_MS;
  while (!fs.existsSync(root)) {
    if (Date.now() > until) return null;
    await new Promise((resolve) => { setTimeout(resolve, 5); });
  }
  return openVariant(root, names, acceptEncoding);
}

// Answers one request from root.
async function answer(root, req, res) {
  const send = (status, body, headers = {}) => {
    res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
    res.end(req.method === 'HEAD' ? undefined : body);
  };
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    send(405, 'method not allowed\n', { Allow: 'GET, HEAD' });
    return;
  }
  const urlPath = targetPath(req.url);
  if (urlPath === null) {
    send(400, 'bad request\n', { Connection: 'close' });
    return;
  }
  const names = namesFor(urlPath);
  let body;
  try {
    body = names && await openServed(root, names, req.headers['accept-encoding']);
  } catch (e) {
    // EMFILE and the like: this request fails, the server goes on.
    if (!res.headersSent) send(e.code === 'EMFILE' || e.code === 'ENFILE' ? 503 : 500, 'cannot read the file\n');
    return;
  }
  if (!body) {
    send(404, 'not found\n');
    return;
  }
  const file = path.join(root, ...names);
  const { fd, stat, encoding, varies } = body;
  const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}${encoding ? `-${encoding}` : ''}"`;
  const headers = {
    'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Cache-Control': HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
    ETag: etag,
    'Content-Security-Policy': CSP,
    'X-Content-Type-Options': 'nosniff',
    'Referrer-Policy': 'no-referrer',
  };
  if (varies) headers.Vary = 'Accept-Encoding';
  const matches = req.headers['if-none-match']?.split(',').map((t) => t.trim().replace(/^W\//, ''));
  if (matches?.includes(etag) || matches?.includes('*')) {
    fs.closeSync(fd);
    res.writeHead(304, headers);
    res.end();
    return;
  }
  if (encoding) headers['Content-Encoding'] = encoding;
  headers['Content-Length'] = stat.size;
  res.writeHead(200, headers);
  if (req.method === 'HEAD') {
    fs.closeSync(fd);
    res.end();
    return;
  }
  // A client that goes away ends the stream and closes the descriptor
  // at once; a read error ends the answer short. (stream.pipeline does the
  // same, with a fifth fewer answers a second.)
  const stream = fs.createReadStream(null, { fd });
  stream.on('error', () => res.destroy());
  res.on('close', () => stream.destroy());
  stream.pipe(res);
}

// Any other failure fails that one request, never the server.
function handler(root) {
  return (req, res) => {
    answer(root, req, res).catch((e) => {
      console.error(`serve.js: ${req.url}: ${e.message}`);
      if (res.headersSent) {
        res.destroy();
      } else {
        res.writeHead(500, { 'Content-Type': 'text/plain; charset=utf-8' });
        res.end('server error\n');
      }
    });
  };
}

// Serves root on host:port (default 127.0.0.1); resolves to the server
// once it listens. An error of the listening socket itself (no descriptor
// left for a new connection) is told and the server goes on.
function serve(root, port, host = HOST) {
  const server = http.createServer(handler(path.resolve(root)));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      server.off('error', reject);
      server.on('error', (e) => console.error(`serve.js: ${e.message}`));
      resolve(server);
    });
  });
}

// The machine's own IPv4 addresses on its networks.
const networkAddresses = () => Object.values(os.networkInterfaces()).flat()
  .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);

module.exports = { serve };

if (require.main === module) {
  const opts = readArgs(process.argv.slice(2));
  const out = outFolder(opts.out);
  const host = opts.network ? ANY_HOST : HOST;
  // The port first: a second server on a port in use fails here, before
  // it builds anything (the page of the first stays as it was).
  serve(out, opts.port, host).then(
    (server) => {
      try {
        build(out);
      } catch (e) {
        console.error(`serve.js: ${e instanceof BuildError ? e.message : e.stack}`);
        process.exit(1);
      }
      const { port } = server.address();
      console.log(`Serving the pack at http://${HOST}:${port}/ (Ctrl-C stops)`);
      if (opts.network) {
        for (const a of networkAddresses()) console.log(`  and on the network at http://${a}:${port}/`);
        console.log(`Anyone who can reach this machine on port ${port} can load the page and everything in ${out}`
          + ' (the programs, the emulator, the release files), and nothing else of this machine.'
          + ' Over plain http from another machine the page is not kept for offline use.');
      }
    },
    (e) => {
      console.error(`serve.js: cannot listen on ${host}:${opts.port}: ${e.message}`);
      process.exit(1);
    },
  );
  // Stopped, it ends as a program stopped by that signal does (Ctrl-C: 130).
  for (const [sig, n] of [['SIGINT', 2], ['SIGTERM', 15]]) process.on(sig, () => process.exit(128 + n));
}
