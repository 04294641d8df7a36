'use strict';
// The page's service worker (offline.js starts it). From the next visit
// on it answers every request of the page from its cache, and what is not
// there from the network, keeping each good answer. The cache fills with
// what the page itself fetches: offline.js reports each file of the visit
// that started this worker, which fetches it again out of the browser's
// HTTP cache. So a second visit loads nothing and the page plays offline;
// only the core the page has played is kept. The visit that starts it is
// left to the browser as it is (no clients.claim()).
//
// The cache is named after the build (web/build.js fills in @BUILD@): a
// new build is a new worker, which drops the files of the old one. The
// page is taken from the cache too, so a new build shows on the visit
// after the one that found it.

const PREFIX = `dospack ${self.registration.scope} `;
const CACHE = `${PREFIX}@BUILD@`;

self.addEventListener('install', () => self.skipWaiting());

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    }
  })());
});

// Ours: GET requests for files of this folder and below.
const ours = (request) => request.method === 'GET' && request.url.startsWith(self.registration.scope);

async function fetchKept(cache, request) {
  const response = await fetch(request);
  if (response.status === 200 && response.type === 'basic') await cache.put(request, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (!ours(request) || request.headers.has('range')) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(request, { ignoreVary: true })) || fetchKept(cache, request);
  })());
});

// { keep: [url, ...] }: files the page fetched before this worker answered
// for it. Asked for again they come from the browser's HTTP cache.
self.addEventListener('message', (event) => {
  const urls = (event.data?.keep || []).filter((url) => typeof url === 'string' && ours({ method: 'GET', url }));
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(urls.map(async (url) => {
      if (await cache.match(url, { ignoreVary: true })) return;
      await fetchKept(cache, new Request(url)).catch(() => {});
    }));
  })());
});
