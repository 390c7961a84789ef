// The desktop core: one message table answered through `handle`, over the
// session of Parts kept in the two stores.
import { ApiError, hostOrigin, type FetchLike } from '../../web/core/api';
import type { ItemValue } from '../../web/core/items';
import type { CoreReply } from '../messages';
import { audit } from './audit';
import { clipClick, clipInbox } from './clipInbox';
import type { CoreDeps } from './context';
import { revealGate } from './deviceUnlock';
import { extensionUnlock } from './extensionUnlock';
import { createFrames } from './frames/handleFrame';
import { itemFieldValue } from './itemFields';
import { extensionSwitch, quickHandlers } from './quickHandlers';
import { createSession, type OpenContext } from './session';
import { accountHandlers } from './signIn';
import { serialQueue } from './state';
import { readStatus } from './status';
import type { CoreOptions, Handler } from './types';
import { unitHandlers } from './unitHandlers';
import { authHandlers } from './vault/authHandlers';
import { vaultHandlers } from './vault/vaultHandlers';

const pageFetch: FetchLike = (input, init) => globalThis.fetch(input, init);

/** Types that show or change item contents; they pass the reveal gate first. */
const gatedTypes = new Set([
  'item',
  'folders',
  'folderCreate',
  'itemSave',
  'itemMove',
  'itemRemove',
  'authList',
  'authRead',
  'authAdd',
  'authRename',
  'authFavourite',
  'code',
  'copy',
  'targets',
  'send',
  'browse',
]);

/** The error envelope of anything a handler threw. */
export function replyOfError(error: unknown): CoreReply {
  if (error instanceof ApiError && error.status === 423)
    return { ok: false, error: { status: 423, code: 'locked' } };
  const { status, code } = (typeof error === 'object' && error !== null ? error : {}) as {
    status?: unknown;
    code?: unknown;
  };
  return {
    ok: false,
    error: {
      status: typeof status === 'number' ? status : 500,
      code: typeof code === 'string' && code !== '' ? code : 'error',
    },
  };
}

export function createCore(options: CoreOptions) {
  const now = options.now ?? Date.now;
  const notify = options.notify ?? (async () => undefined);
  const origin = options.origin ?? hostOrigin();
  let receive: () => Promise<unknown> = async () => [];
  const session = createSession({
    local: options.local,
    session: options.session,
    cacheStore: options.cacheStore,
    fetch: options.fetch ?? pageFetch,
    ...(options.WebSocket ? { WebSocket: options.WebSocket } : {}),
    now,
    ...(options.keystore ? { keystore: options.keystore } : {}),
    ...(options.deviceKey ? { deviceKey: options.deviceKey } : {}),
    serial: serialQueue(),
    receive: () => receive(),
  });
  const status = () => readStatus({ options, origin, now, context: () => session.context });
  const deps: CoreDeps = { options, now, session, status, notify };
  const inbox = clipInbox(deps);
  receive = inbox;

  const named = {
    ...unitHandlers(deps),
    ...quickHandlers(deps),
    setExtensionUnlock: extensionSwitch(deps),
    ...accountHandlers(deps),
    ...vaultHandlers(deps),
    ...authHandlers(deps),
  };
  const handlers: Record<string, Handler> = { ...named };
  const frames = createFrames(
    deps,
    (type) => (Object.hasOwn(handlers, type) ? handlers[type] : undefined),
    replyOfError,
  );
  Object.assign(handlers, frames.handlers);
  if (options.documents) {
    const extra = options.documents({
      ensureOpen: () => session.ensureOpen(),
      touch: () => session.touch(),
      ApiError,
      clipboard: options.clipboard,
      audit: (context, action, itemId, field) =>
        audit(context as OpenContext, action, itemId, field, now()),
      now,
      valueOf: (value, field, at) => itemFieldValue(value as ItemValue, field, at),
    });
    for (const [type, handler] of Object.entries(extra)) handlers[type] = handler;
  }

  async function handle(message: unknown): Promise<CoreReply> {
    const type = (message as { type?: unknown } | null | undefined)?.type;
    if (typeof type !== 'string' || !Object.hasOwn(handlers, type))
      return { ok: false, error: { status: 400, code: 'bad_request' } };
    try {
      if (gatedTypes.has(type)) await revealGate(deps);
      const value = await handlers[type]!(message as Record<string, unknown>);
      return { ok: true, value };
    } catch (error) {
      return replyOfError(error);
    }
  }

  return {
    ...named,
    ...frames.handlers,
    handle,
    handleFrame: frames.handleFrame,
    tick: () => session.tick(),
    receive: inbox,
    notificationClicked: clipClick(deps),
    unlockForExtension: extensionUnlock(deps),
    ensureOpen: () => session.ensureOpen(),
    touch: () => session.touch(),
    signOutOn401: <T>(operation: Promise<T>) => session.signOutOn401(operation),
    clearAccount: session.clearAccount,
    dropPin: session.dropPin,
    dropDeviceKey: session.dropDeviceKey,
    refreshPhoneUnlock: session.refreshPhoneUnlock,
    revealGate: () => revealGate(deps),
  };
}

export type Core = ReturnType<typeof createCore>;
