// The page's service worker (web/build.mjs fills in its version and files):
// it keeps every file of the page, so that a reload works without the
// network. Each request goes to the network first, so that a page put up
// again is seen at once; what the network cannot answer comes from what
// was kept. A new build is a new worker, which keeps its own files and
// lets the older ones go.
const VERSION = '__VERSION__';
const FILES = ['__FILES__'];
const CACHE = `dbms-${VERSION}`;
// A network that does not answer in this long is taken for none, when a
// kept answer is there.
const PATIENCE_MS = 6000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('dbms-') && name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

async function answer(request) {
  const cache = await caches.open(CACHE);
  // A page opened at an address of its own (a query) is the page all the same.
  const kept = await cache.match(request) || (request.mode === 'navigate' ? await cache.match('./') : undefined);
  const fetched = fetch(request).then((response) => {
    if (response.ok && kept) cache.put(request, response.clone());
    return response;
  });
  if (!kept) return fetched;
  const late = new Promise((resolve) => { setTimeout(() => resolve(kept), PATIENCE_MS); });
  return Promise.race([fetched.catch(() => kept), late]);
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(answer(request));
});
