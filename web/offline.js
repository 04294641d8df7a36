'use strict';
// Keeps the page for the next visit and for playing offline: starts the
// service worker (sw.js), which answers the page's requests from its cache,
// and tells it every file this page fetches, so the files fetched before
// the worker took charge (all of them, on a first visit) are kept too.
// Service workers need a secure page (https, or 127.0.0.1 and localhost):
// elsewhere, say a phone on the local network, the page simply loads
// everything each time, as the browser's own cache allows.
(() => {
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  const seen = new Set();
  let waiting = [];
  let worker = null;
  const keep = (urls) => {
    const fresh = urls.filter((url) => url.startsWith(location.origin) && !seen.has(url));
    fresh.forEach((url) => seen.add(url));
    if (!fresh.length) return;
    if (worker) worker.postMessage({ keep: fresh });
    else waiting.push(...fresh);
  };
  keep([location.href.replace(/#.*$/, '')]);
  new PerformanceObserver((list) => keep(list.getEntries().map((e) => e.name.replace(/#.*$/, ''))))
    .observe({ type: 'resource', buffered: true });
  navigator.serviceWorker.register('sw.js').then(() => navigator.serviceWorker.ready).then((registration) => {
    worker = registration.active;
    worker.postMessage({ keep: waiting });
    waiting = [];
  }).catch((e) => console.warn(`the page is not kept for offline use: ${e.message}`));
})();
