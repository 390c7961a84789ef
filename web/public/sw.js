// Keeps the web client's shell available offline. Only the static shell is
// cached: nothing under /api/ is touched, so vault data is always fetched
// fresh and no ciphertext is kept here.
const CACHE = 'tessalock-shell-v1';

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(CACHE)
      .then((cache) => cache.addAll(['/', '/manifest.webmanifest', '/icon.svg']))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) =>
        Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))),
      )
      .then(() => self.clients.claim()),
  );
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || url.pathname.startsWith('/api/')) return;
  const navigation = request.mode === 'navigate';
  // A page with a file of its own ("/privacy.html") is neither stored as "/" nor served from here.
  if (navigation && url.pathname.split('/').pop().includes('.')) return;
  event.respondWith(
    fetch(request).then(
      (response) => {
        if (response.ok && (navigation || url.pathname.startsWith('/assets/'))) {
          const copy = response.clone();
          event.waitUntil(
            caches.open(CACHE).then((cache) => cache.put(navigation ? '/' : request, copy)),
          );
        }
        return response;
      },
      () => caches.match(navigation ? '/' : request).then((cached) => cached ?? Response.error()),
    ),
  );
});
