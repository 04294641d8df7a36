// The page and its build, the network and the cores kept for offline use:
// what offline.js and the service worker (sw.js) find out, said in the
// page's own words.
//
// - A new build: once the worker holds a build other than this page's
//   (window.dospackOffline.newBuild), the page says so and takes it at its
//   next run, by loading itself again with that run's link; before any
//   program has started it does so at once.
// - A core not kept yet: a start that fails offline on a core this device
//   has never downloaded says that it needs the network once.
// - An early download: the core's files are asked for as soon as the page
//   runs, beside the program's, so that the loader finds them on their way.

const NEW_BUILD = 'dospack-new-build';
const offline = () => globalThis.dospackOffline || { newBuild: false };

// The URLs of a core's files: its script (as pack.js names it) and wasm.
export function coreFiles(core, prefix) {
  return [core.script, core.script.replace(/\.js$/, '.wasm')].map((f) => new URL(f, prefix).href);
}

// Starts the download of a core's files; the loader's own requests then
// find them in the browser's cache or on their way there.
export function prefetchCore(core, prefix) {
  for (const url of coreFiles(core, prefix)) fetch(url).then((r) => r.arrayBuffer()).catch(() => {});
}

// Once a new build is ready: the page loads itself again when it may take
// it at once (`mayReload()`), else `notice` (an element) says so.
export function watchForUpdate({ notice, mayReload }) {
  const ready = () => {
    if (mayReload()) {
      location.reload();
      return;
    }
    notice.textContent = 'A new version of this page is ready: it starts with the next run.';
    notice.hidden = false;
  };
  if (offline().newBuild) ready();
  else addEventListener(NEW_BUILD, ready, { once: true });
}

// At a new run: with a new build ready, the page loads itself again at the
// link `hash` (the run it was asked for) and returns true.
export function takesNewBuild(hash) {
  if (!offline().newBuild) return false;
  history.replaceState(null, '', hash);
  location.reload();
  return true;
}

// Plain words for a start on `core` (pack.js's entry) that failed with
// `error` for want of the network, on a core this device does not keep;
// null for any other failure.
export async function failureWords(core, prefix, error) {
  const network = navigator.onLine === false || /fetch|download|network/i.test(String(error));
  if (!network || !globalThis.caches) return null;
  let kept;
  try {
    kept = (await Promise.all(coreFiles(core, prefix).map((url) => caches.match(url)))).every(Boolean);
  } catch {
    return null;
  }
  if (kept) return null;
  return `${core.name} is not kept on this device yet: it needs the network once. `
    + 'Connect and press Restart, or play on a core played here before.';
}
