// The page without the network: on an origin that allows it (https, or a
// host of this machine) a service worker (sw.js, made by web/build.mjs)
// keeps every file of the page, so that a reload works offline. Elsewhere
// (plain http from another host, a file opened from disk) there is none,
// and the page works as long as it is open.
//
// startOffline() registers it and resolves once it keeps the files (or,
// at the latest, after a short while: the page does not wait longer for
// it).
const WAIT_MS = 3000;

export function startOffline() {
  if (!window.isSecureContext || !('serviceWorker' in navigator) || location.protocol === 'file:'
    || document.documentElement.dataset.singleFile === '1') {
    return Promise.resolve(false);
  }
  const ready = navigator.serviceWorker.register('sw.js')
    .then(() => navigator.serviceWorker.ready)
    .then(() => true, () => false);
  const late = new Promise((resolve) => { setTimeout(() => resolve(false), WAIT_MS); });
  return Promise.race([ready, late]);
}
