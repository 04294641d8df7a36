'use strict';
// Keeps the page for the next visit and for playing offline: starts the
// service worker (sw.js), which answers the page's requests from its cache,
// and tells it every file this page fetches, so the files fetched before
// the worker took charge (all of them, on a first visit) are kept too.
// Service workers need a secure page (https, or 127.0.0.1 and localhost):
// elsewhere, say a phone on the local network, the page simply loads
// everything each time, as the browser's own cache allows.
//
// At each load it asks the browser to check whether the worker changed (a
// new build of the page). Once the worker has a build other than this
// page's, window.dospackOffline.newBuild turns true and the window gets the
// event 'dospack-new-build': the page takes the new build at its next run,
// by loading itself again.
(() => {
  // This page's build, as web/build.js named it.
  const ownBuild = document.querySelector('meta[name="dospack-build"]')?.content;
  const offline = { build: ownBuild, newBuild: false };
  window.dospackOffline = offline;
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
  const seen = new Set();
  let waiting = [];
  let registration = null;
  const keep = (urls) => {
    const fresh = urls.filter((url) => url.startsWith(location.origin) && !seen.has(url));
    fresh.forEach((url) => seen.add(url));
    if (!fresh.length) return;
    if (registration?.active) registration.active.postMessage({ keep: fresh });
    else waiting.push(...fresh);
  };
  keep([location.href.replace(/#.*$/, '')]);
  new PerformanceObserver((list) => keep(list.getEntries().map((e) => e.name.replace(/#.*$/, ''))))
    .observe({ type: 'resource', buffered: true });
  // The worker says which build answers, or that it has kept a newer one
  // (see sw.js): a build other than this page's is a new build.
  navigator.serviceWorker.addEventListener('message', (event) => {
    const build = event.data?.build;
    if (typeof build !== 'string' || build === ownBuild || offline.newBuild) return;
    offline.newBuild = true;
    window.dispatchEvent(new Event('dospack-new-build'));
  });
  // A page its worker controls asks the registration it has to check for an
  // update; register() would wait in the browser's queue behind the check
  // that the navigation scheduled, which may take a minute to start.
  const sw = navigator.serviceWorker;
  (sw.controller ? sw.getRegistration().then((r) => r || sw.register('sw.js')) : sw.register('sw.js')).then((r) => {
    r.update().catch(() => {}); // offline: the build kept plays
    return sw.ready;
  }).then((r) => {
    registration = r;
    r.active.postMessage({ keep: waiting });
    waiting = [];
  }).catch((e) => console.warn(`the page is not kept for offline use: ${e.message}`));
})();
