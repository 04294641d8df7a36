#!/usr/bin/env node
'use strict';
// Builds the page (build.js) and serves it on 127.0.0.1 only.
//
// Usage: node web/serve.js [--port N] [--out DIR]
//   --port N   port to listen on (default 8080; 0 picks a free one)
//   --out DIR  where the page is built (default build/web in the repository)
// The .COM files come from $DOS_BIN or the repository's build/.
// Prints the address to open once it listens; Ctrl-C stops it.

const fs = require('fs');
const http = require('http');
const path = require('path');
const { build, BuildError } = require('./build');

const HOST = '127.0.0.1';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.com': 'application/octet-stream',
  '.zip': 'application/zip',
  '.jsdos': 'application/zip',
};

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
  console.error(`serve.js: ${message}\nusage: node web/serve.js [--port N] [--out DIR]`);
  process.exit(2);
}

function parseArgs(argv) {
  const opts = { port: 8080, out: undefined };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = argv[i + 1];
    if (arg === '--port') {
      if (!/^\d+$/.test(value || '') || Number(value) > 65535) usage(`bad port: ${value}`);
      opts.port = Number(value);
      i++;
    } else if (arg === '--out') {
      if (!value) usage('--out needs a folder');
      opts.out = value;
      i++;
    } else {
      usage(`unknown argument: ${arg}`);
    }
  }
  return opts;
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
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
      'Content-Length': stat.size,
      'Cache-Control': 'no-store',
      'Content-Security-Policy': CSP,
      'X-Content-Type-Options': 'nosniff',
      'Referrer-Policy': 'no-referrer',
    });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    fs.createReadStream(file).pipe(res);
  };
}

// Serves root on 127.0.0.1:port; resolves to the server once it listens.
function serve(root, port) {
  const server = http.createServer(handler(path.resolve(root)));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, () => resolve(server));
  });
}

module.exports = { serve, fileFor };

if (require.main === module) {
  const opts = parseArgs(process.argv.slice(2));
  let out;
  try {
    ({ out } = build(opts.out));
  } catch (e) {
    console.error(`serve.js: ${e instanceof BuildError ? e.message : e.stack}`);
    process.exit(1);
  }
  serve(out, opts.port).then(
    (server) => {
      console.log(`Serving the pack at http://${HOST}:${server.address().port}/ (Ctrl-C stops)`);
    },
    (e) => {
      console.error(`serve.js: cannot listen on ${HOST}:${opts.port}: ${e.message}`);
      process.exit(1);
    },
  );
  for (const sig of ['SIGINT', 'SIGTERM']) process.on(sig, () => process.exit(0));
}
