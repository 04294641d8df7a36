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
// Prints the address to open once it listens; Ctrl-C stops it.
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
const { build, BuildError, HASHED } = require('./build');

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
  if (!/^\d+$/.test(values.port) || Number(values.port) > 65535) usage(`bad port: ${values.port}`);
  return { ...values, port: Number(values.port) };
}

// Resolves a request path inside root, or null for anything outside it.
function fileFor(root, urlPath) {
  let rel;
  try {
    rel = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (rel.includes('\0')) return null;
  if (rel.endsWith('/')) rel += 'index.html';
  const file = path.resolve(root, `.${path.posix.normalize(`/${rel}`)}`);
  return file.startsWith(root + path.sep) ? file : null;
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

// What to send for file: the file itself or a compressed copy, its stat
// and encoding, and whether copies exist (the answer then varies).
function chooseVariant(file, acceptEncoding) {
  const taken = accepted(acceptEncoding);
  let varies = false;
  let chosen = null;
  for (const [encoding, ext] of ENCODINGS) {
    let stat;
    try {
      stat = fs.statSync(file + ext);
    } catch {
      continue;
    }
    varies = true;
    if (!chosen && taken.has(encoding)) chosen = { path: file + ext, stat, encoding };
  }
  return { chosen, varies };
}

function handler(root) {
  return (req, res) => {
    const send = (status, body, headers = {}) => {
      res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
      res.end(req.method === 'HEAD' ? undefined : body);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      send(405, 'method not allowed\n', { Allow: 'GET, HEAD' });
      return;
    }
    const urlPath = new URL(req.url, `http://${HOST}`).pathname;
    const file = fileFor(root, urlPath);
    let stat;
    try {
      stat = file && fs.statSync(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      send(404, 'not found\n');
      return;
    }
    const { chosen, varies } = chooseVariant(file, req.headers['accept-encoding']);
    const body = chosen || { path: file, stat };
    const etag = `"${body.stat.size.toString(16)}-${Math.floor(body.stat.mtimeMs).toString(16)}${chosen ? `-${chosen.encoding}` : ''}"`;
    const headers = {
      'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Cache-Control': HASHED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: etag,
      'Content-Security-Policy': CSP,
      'X-Content-Type-Options': 'nosniff',
      'Referrer-Policy': 'no-referrer',
    };
    if (varies) headers.Vary = 'Accept-Encoding';
    if (req.headers['if-none-match']?.split(',').map((t) => t.trim().replace(/^W\//, '')).includes(etag)) {
      res.writeHead(304, headers);
      res.end();
      return;
    }
    if (chosen) headers['Content-Encoding'] = chosen.encoding;
    headers['Content-Length'] = body.stat.size;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    fs.createReadStream(body.path).pipe(res);
  };
}

// Serves root on host:port (default 127.0.0.1); resolves to the server
// once it listens.
function serve(root, port, host = HOST) {
  const server = http.createServer(handler(path.resolve(root)));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

// The machine's own IPv4 addresses on its networks.
const networkAddresses = () => Object.values(os.networkInterfaces()).flat()
  .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);

module.exports = { serve, fileFor };

if (require.main === module) {
  const opts = readArgs(process.argv.slice(2));
  let out;
  try {
    ({ out } = build(opts.out));
  } catch (e) {
    console.error(`serve.js: ${e instanceof BuildError ? e.message : e.stack}`);
    process.exit(1);
  }
  const host = opts.network ? ANY_HOST : HOST;
  serve(out, opts.port, host).then(
    (server) => {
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
