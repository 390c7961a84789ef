interface Scope {
  __tessalockHost?: unknown;
  navigator?: { serviceWorker?: Pick<ServiceWorkerContainer, 'register'> };
}

/**
 * Lets the web build keep its shell for offline use. The desktop program has
 * its own copy of the pages, so with a host bridge nothing is registered.
 */
export function registerShellWorker(scope: Scope = globalThis): void {
  if (scope.__tessalockHost) return;
  const workers = scope.navigator?.serviceWorker;
  if (!workers) return;
  workers.register('/sw.js', { scope: '/' }).catch(() => {
    // Without the worker the App simply needs the network to load.
  });
}
