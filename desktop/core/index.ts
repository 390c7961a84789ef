// The desktop core: runs in the main window beside the App and answers the
// quick-search window and the browser extension. Loaded once, for its effects.
import { hostOrigin } from '../../web/core/api';
import { emitTo, listen } from '../../web/shell/events';
import { fetch, fetchWithJar } from '../../web/shell/http';
import { invoke } from '../../web/shell/ipc';
import { createCore } from './createCore';
import { registerListeners } from './listeners';
import { desktopPlatform } from './platform/desktopPlatform';
import { notifyDesktop } from './platform/notifyDesktop';
import { openCacheStore } from './platform/openCacheStore';
import { runTick, tickEveryMs } from './runTick';
import { changeListeners, createWatch } from './watch';

const changes = changeListeners();

export const core = createCore(
  desktopPlatform({
    invoke,
    fetch: (input, init) => fetch(input, init),
    signInFetch: fetchWithJar('core'),
    notify: notifyDesktop({ invoke }),
    cacheStore: openCacheStore(),
    origin: hostOrigin(),
  }),
);
export const watch = createWatch(core, changes.notifyChange);
export const onChange = changes.onChange;

void registerListeners({
  core,
  watch,
  notifyChange: changes.notifyChange,
  listen,
  emitTo,
  invoke,
}).catch((error: unknown) => console.error(error));

void runTick(core, watch);
setInterval(() => void runTick(core, watch), tickEveryMs);
