// Entry script of the main window: publishes the host bridge, puts the
// address at the App's root, starts the desktop core beside the App, and
// renders the App.
import { fetch, fetchWhole } from '../shell/http';
import { invoke } from '../shell/ipc';
import { createHost } from './bridge';

window.__tessalockHost = createHost(
  window.__tessalockServiceOrigin ?? location.origin,
  fetch,
  invoke,
  fetchWhole,
);

if (location.pathname !== '/') history.replaceState(history.state, '', '/');

// The desktop core runs on its own; the App does not wait for it.
void import('../../desktop/core/index').catch((error: unknown) => console.error(error));

const [{ render }, { App }] = await Promise.all([import('preact'), import('../app/App')]);
await import('../styles.css');

const root = document.getElementById('root');
if (root) render(<App />, root);
