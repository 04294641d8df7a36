'use strict';
// The page's service worker (offline.js starts it). It holds one build of
// the page: web/build.js writes the build's manifest into it (every file
// with its SHA-256, the files of the page and the programs, each core's
// files), so a new build is a new worker.
//
// At its install it keeps the page and every program of the catalogue, and
// the files of each core an older build of this worker kept (the core used
// before); the files of a core are kept from then on once a page has played
// on it (offline.js reports what the page loaded). Every file is checked
// against its SHA-256 before it is kept: one the browser's HTTP cache held
// from another build (a host's heuristic freshness, say) is fetched again
// past that cache (cache: 'reload'), and a file of a name an older build
// already held comes from that build's cache. A file that does not check
// out fails the install, and the older worker stays in charge.
//
// It answers the page from its cache and what is not there from the
// network; while a newer worker waits to take over from it, it leaves a
// navigation to the network. It takes charge at once (skipWaiting) and a
// page of the build before learns of it (offline.js), which takes the new
// build at its next run; until then that page finds its own files, which
// all carry their hash in their names, in the older cache, which is dropped
// once no page of that build is left. As the browser may put off its
// check for a new worker, the worker also looks for a newer build on the
// server itself (lookForNewer) and keeps it whole for the next load.

const BUILD = '@BUILD@';
const MANIFEST = @MANIFEST@;
const SCOPE = self.registration.scope;
const PREFIX = `dospack ${SCOPE} `;
const CACHE = `${PREFIX}${BUILD}`;
const INDEX = 'index.html';

// The file of the build a URL names (index.html for the folder itself), or
// null for any other URL.
function fileOf(url, { navigation = false } = {}) {
  const u = new URL(url);
  if (!u.href.startsWith(SCOPE) || (u.search && !navigation)) return null;
  let file;
  try {
    file = decodeURIComponent(u.pathname.slice(new URL(SCOPE).pathname.length)) || INDEX;
  } catch {
    return null;
  }
  return file in MANIFEST.files ? file : null;
}
// The URL a file is kept under: the page under the folder's, as visitors
// open it.
const keyOf = (file) => new URL(file === INDEX ? '' : file, SCOPE).href;
const unhashed = (file) => file.replace(/\.[0-9a-f]{12}(\.[A-Za-z]+)$/, '$1');

async function sha256(response) {
  const digest = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}
const checks = async (manifest, file, response) => response && response.status === 200 && response.type === 'basic'
  && (await sha256(response)) === manifest.files[file];

// The caches of other builds of this page.
const otherCaches = async () => (await caches.keys()).filter((name) => name.startsWith(PREFIX) && name !== CACHE);

// Keeps `file` of build `manifest` in `cache`: from another build's cache
// of the same name when its bytes check out, else from the network, where
// a copy of another build out of the browser's HTTP cache is fetched again
// past it.
async function keep(manifest, cache, file, others) {
  if (await cache.match(keyOf(file))) return;
  if (file !== INDEX) {
    for (const name of others) {
      const kept = await (await caches.open(name)).match(keyOf(file));
      if (await checks(manifest, file, kept)) {
        await cache.put(keyOf(file), kept);
        return;
      }
    }
  }
  for (const mode of ['default', 'reload']) {
    const response = await fetch(keyOf(file), { cache: mode });
    if (await checks(manifest, file, response)) {
      await cache.put(keyOf(file), response);
      return;
    }
  }
  throw new Error(`${file}: the server does not send this build's file`);
}

// Marks a cache that holds its build whole.
const WHOLE = `${SCOPE}?whole`;

// Keeps build `manifest` whole in cache `name`: the page, every program
// and each core another build's cache holds (the core used before).
async function keepBuild(name, manifest) {
  const cache = await caches.open(name);
  if (await cache.match(WHOLE)) return;
  const others = (await caches.keys()).filter((n) => n.startsWith(PREFIX) && n !== name);
  const held = new Set();
  for (const other of others) {
    for (const request of await (await caches.open(other)).keys()) held.add(unhashed(request.url.slice(SCOPE.length)));
  }
  const cores = Object.values(manifest.cores).filter((files) => files.some((f) => held.has(unhashed(f))));
  await Promise.all([...manifest.page, ...cores.flat()].map((file) => keep(manifest, cache, file, others)));
  await cache.put(WHOLE, new Response(''));
}

self.addEventListener('install', (event) => {
  self.skipWaiting();
  event.waitUntil(keepBuild(CACHE, MANIFEST));
});

// The browser may put off its check for a new worker for a minute or more
// while a page of this one is open. So at each visit this worker asks the
// server for sw.js itself; a build other than its own is kept whole in a
// cache of its own (from the manifest in that sw.js), the pages are told,
// and from the next visit on the page comes from that cache, until that
// build's worker takes over.
const NEWER = `${SCOPE}?newer`;
async function lookForNewer() {
  let text;
  try {
    const response = await fetch(new URL('sw.js', SCOPE), { cache: 'no-store' });
    if (!response.ok) return;
    text = await response.text();
  } catch {
    return; // offline
  }
  const id = /^const BUILD = '([0-9a-f]+)';$/m.exec(text)?.[1];
  const manifest = /^const MANIFEST = (\{[^]*?\n\});$/m.exec(text)?.[1];
  if (!id || !manifest || id === BUILD) return;
  // Named first, so that no clearing up drops it while it fills.
  await (await caches.open(CACHE)).put(NEWER, new Response(id));
  await keepBuild(`${PREFIX}${id}`, JSON.parse(manifest));
  for (const page of await self.clients.matchAll({ type: 'window', includeUncontrolled: true })) page.postMessage({ build: id });
  self.registration.update().catch(() => {});
}

// The page to give a visitor: that of the newer build when one is kept
// whole, else this build's.
async function pageToGive() {
  const newer = await (await (await caches.open(CACHE)).match(NEWER))?.text();
  if (newer) {
    const cache = await caches.open(`${PREFIX}${newer}`);
    if (await cache.match(WHOLE)) return cache.match(keyOf(INDEX));
  }
  return (await caches.open(CACHE)).match(keyOf(INDEX));
}

// The pages this worker gave out; an older build's cache goes once every
// open page is one of them.
const served = new Set();
async function dropOlder() {
  const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  if (!pages.every((p) => served.has(p.id))) return;
  const newer = await (await (await caches.open(CACHE)).match(NEWER))?.text();
  for (const name of await otherCaches()) if (name !== `${PREFIX}${newer}`) await caches.delete(name);
}

// The pages learn which build now answers them.
self.addEventListener('activate', (event) => event.waitUntil((async () => {
  for (const page of await self.clients.matchAll({ type: 'window', includeUncontrolled: true })) page.postMessage({ build: BUILD });
  await dropOlder();
})()));

// A file of this build not yet kept (a core's, a download): from the
// network, kept when it checks out.
async function fromNetwork(file, request) {
  const response = await fetch(request);
  if (file && file !== INDEX && !file.startsWith('download/') && await checks(MANIFEST, file, response)) {
    await (await caches.open(CACHE)).put(keyOf(file), response.clone());
  }
  return response;
}

// What a page of another build asks for: its files, in its own cache.
async function otherFile(request) {
  for (const name of await otherCaches()) {
    const kept = await (await caches.open(name)).match(request, { ignoreVary: true });
    if (kept) return kept;
  }
  return null;
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(SCOPE) || request.headers.has('range')) return;
  if (request.mode === 'navigate') {
    if (fileOf(request.url, { navigation: true }) !== INDEX) return;
    // A newer worker waits to take charge (skipWaiting) as soon as this one
    // has nothing in hand: this navigation would be the last thing in hand,
    // and Chromium stops this worker the moment its events end, before the
    // page it answered has reached the navigation, which then never loads.
    // Online, the page comes from the server, which holds the newer build.
    if (self.registration.waiting && self.navigator.onLine) return;
    if (event.resultingClientId) served.add(event.resultingClientId);
    event.respondWith((async () => (await pageToGive()) || fromNetwork(INDEX, request))());
    event.waitUntil(lookForNewer());
    return;
  }
  const file = fileOf(request.url);
  event.respondWith((async () => {
    if (file) {
      const kept = await (await caches.open(CACHE)).match(keyOf(file));
      if (kept) return kept;
    } else {
      const other = await otherFile(request);
      if (other) return other;
    }
    return fromNetwork(file, request);
  })());
});

// { keep: [url, ...] }: files the page loaded before this worker answered
// for it (all of them, on a first visit, the core included).
self.addEventListener('message', (event) => {
  const files = (event.data?.keep || []).filter((url) => typeof url === 'string').map((url) => fileOf(url))
    .filter((file) => file && !file.startsWith('download/'));
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const others = await otherCaches();
    await Promise.all(files.map((file) => keep(MANIFEST, cache, file, others).catch((e) => console.warn(e.message))));
    await dropOlder();
  })());
});
