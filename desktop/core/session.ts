// The open vault context and the session's life: opening it once, keeping the
// unit locks across rebuilds, locking, and signing out locally.
import {
  ApiError,
  createApiClient,
  createTokenAuth,
  type FetchLike,
  type ServiceClient,
} from '../../web/core/api';
import {
  b64uDecode,
  b64uEncode,
  openAccountKeys,
  unwrapDeviceKeys,
  type BoxKeyPair,
  type Bytes,
} from '../../web/core/crypto';
import type { Device, OwnDevice } from '../../web/core/devices';
import type { LockSnapshot } from '../../web/core/locks';
import {
  loadTenant,
  loadTenantPolicy,
  normalisePolicy,
  type Policy,
} from '../../web/core/organisations';
import {
  connectRealtime,
  type RealtimeConnection,
  type RealtimeSocketConstructor,
} from '../../web/core/realtime';
import { createVaultClient, type VaultClient } from '../../web/core/vault';
import {
  isRecord,
  localKeys,
  lockMinutesOf,
  readKey,
  serviceCheckMs,
  sessionKeys,
  settingsOf,
  type SerialQueue,
} from './state';
import type {
  CacheStore,
  DeviceKeyStore,
  Keystore,
  KeyValueStore,
  SignedOutReason,
  StoredAccount,
  StoredDevice,
  StoredTokens,
} from './types';

/** The open vault context; at most one at a time, only while unlocked. */
export interface OpenContext {
  server: string;
  account: StoredAccount;
  self: OwnDevice;
  http: ServiceClient;
  client: VaultClient;
  vaultKeys: Map<string, Bytes>;
  keys: { vmk: Bytes; keyPair: BoxKeyPair };
  policy: Policy;
  devices?: Device[];
  realtime?: RealtimeConnection;
}

export interface SessionOptions {
  local: KeyValueStore;
  session: KeyValueStore;
  cacheStore: CacheStore;
  fetch: FetchLike;
  WebSocket?: RealtimeSocketConstructor;
  now: () => number;
  keystore?: Keystore;
  deviceKey?: DeviceKeyStore;
  serial: SerialQueue;
  /** The clip inbox, run by the periodic check while open. */
  receive: () => Promise<unknown>;
}

/** Fails with ApiError(0, "offline") when the work takes longer than `ms`. */
export function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new ApiError(0, 'offline')), ms);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

const locked = (): ApiError => new ApiError(423, 'locked');

export function createSession(options: SessionOptions) {
  const { local, session, cacheStore, fetch, WebSocket, now, keystore, deviceKey, serial } =
    options;
  let context: OpenContext | undefined;
  let opening: Promise<OpenContext> | undefined;

  /** The token client of this device; renewed tokens are stored at once. */
  function sessionClient(server: string, self: OwnDevice, tokens: StoredTokens): ServiceClient {
    const auth = createTokenAuth({
      base: server,
      fetch,
      deviceId: self.deviceId,
      device: self.device,
      tokens: { ...tokens },
      onTokens: (next) =>
        local.set({
          [localKeys.tokens]: { accessToken: next.accessToken, refreshToken: next.refreshToken },
        }),
    });
    return createApiClient({ base: server, fetch, auth, credentials: 'omit' });
  }

  async function saveUnits(): Promise<void> {
    const open = context;
    if (!open) return;
    const vaultKeys: Record<string, string> = {};
    for (const [id, key] of open.vaultKeys) vaultKeys[id] = await b64uEncode(key);
    await session.set({
      [sessionKeys.units]: open.client.locks.snapshot(),
      [sessionKeys.vaultKeys]: vaultKeys,
    });
  }

  async function loadPolicy(open: OpenContext): Promise<void> {
    const tenant = await loadTenant(open.http, { vmk: open.keys.vmk });
    open.policy = (await loadTenantPolicy(open.http, tenant, { vmk: open.keys.vmk })).policy;
  }

  function dropContext(): void {
    const open = context;
    context = undefined;
    try {
      open?.realtime?.close();
    } catch {
      // The connection is forgotten either way.
    }
  }

  async function dropPin(): Promise<void> {
    await local.remove([localKeys.deviceUnlock]);
    await keystore?.remove().catch(() => undefined);
  }

  async function dropDeviceKey(): Promise<void> {
    await local.remove([localKeys.deviceKey]);
    await deviceKey?.remove().catch(() => undefined);
  }

  /** The local sign-out; server, settings, nativeHost, phoneUnlock and approver stay. */
  async function clearAccount(reason?: SignedOutReason): Promise<void> {
    dropContext();
    await cacheStore.clear();
    await session.remove([
      sessionKeys.unlocked,
      sessionKeys.pending,
      sessionKeys.seen,
      sessionKeys.waiting,
      sessionKeys.units,
      sessionKeys.vaultKeys,
    ]);
    await local.remove([localKeys.account, localKeys.device, localKeys.tokens, localKeys.push]);
    await dropPin();
    await dropDeviceKey();
    if (reason) await local.set({ [localKeys.signedOutReason]: reason });
  }

  /** Awaits the operation; a 401 from the service signs out locally and is thrown as the reason. */
  async function signOutOn401<T>(operation: Promise<T>): Promise<T> {
    try {
      return await operation;
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 401) throw error;
      const reason = error.code === 'device_revoked' ? 'revoked' : 'expired';
      await clearAccount(reason);
      throw new ApiError(401, reason);
    }
  }

  /** Stores whether this account may be unlocked from a phone; a failure keeps the stored flag. */
  async function refreshPhoneUnlock(http: ServiceClient): Promise<void> {
    try {
      const me = await withTimeout(http.get<unknown>('/api/me'), serviceCheckMs);
      const phone = isRecord(me) && isRecord(me.phoneSignin) ? me.phoneSignin : undefined;
      const usable =
        phone !== undefined &&
        phone.mode !== 'off' &&
        !(isRecord(phone.policy) && phone.policy.phoneUsable === false);
      await local.set({ [localKeys.phoneUnlock]: usable });
    } catch {
      // The stored flag stays.
    }
  }

  async function lock(): Promise<void> {
    const open = context;
    if (open) await refreshPhoneUnlock(open.http);
    dropContext();
    await session.remove([
      sessionKeys.unlocked,
      sessionKeys.waiting,
      sessionKeys.units,
      sessionKeys.vaultKeys,
      sessionKeys.revealUntil,
      sessionKeys.revealWrong,
    ]);
  }

  async function open(): Promise<OpenContext> {
    const stored = await local.get([
      localKeys.account,
      localKeys.device,
      localKeys.server,
      localKeys.tokens,
      localKeys.settings,
    ]);
    const kept = await session.get([
      sessionKeys.unlocked,
      sessionKeys.units,
      sessionKeys.vaultKeys,
    ]);
    const account = stored[localKeys.account] as StoredAccount | undefined;
    const unlocked = kept[sessionKeys.unlocked] as { vmk?: unknown } | undefined;
    if (!account || typeof unlocked?.vmk !== 'string') throw locked();
    const device = stored[localKeys.device] as StoredDevice | undefined;
    const tokens = stored[localKeys.tokens] as StoredTokens | undefined;
    const server = stored[localKeys.server] as string | undefined;
    if (!device || !tokens || typeof server !== 'string') throw locked();

    const vmk = await b64uDecode(unlocked.vmk);
    const keys = await openAccountKeys(vmk, account.record);
    const self: OwnDevice = {
      deviceId: device.deviceId,
      device: await unwrapDeviceKeys(vmk, device.deviceId, device.wrapped),
    };
    const http = sessionClient(server, self, tokens);

    const vaultKeys = new Map<string, Bytes>();
    const storedKeys = kept[sessionKeys.vaultKeys];
    if (isRecord(storedKeys))
      for (const [id, key] of Object.entries(storedKeys))
        if (typeof key === 'string') vaultKeys.set(id, await b64uDecode(key));
    const restore = kept[sessionKeys.units] as LockSnapshot | undefined;

    const client = await createVaultClient({
      http,
      store: cacheStore,
      vmk: keys.vmk,
      keyPair: keys.keyPair,
      now,
      lockMinutes: lockMinutesOf(settingsOf(stored[localKeys.settings])),
      vaultKeys,
      ...(restore ? { restore } : {}),
      onAllClosed: () => void lock().catch(() => undefined),
    });

    if (restore) {
      const ticked = await client.lockTick();
      if (ticked.allClosed && ticked.closed.length > 0) {
        await lock();
        throw locked();
      }
    }

    const made: OpenContext = {
      server,
      account,
      self,
      http,
      client,
      vaultKeys,
      keys,
      policy: normalisePolicy(undefined),
    };
    if (WebSocket) {
      const ignore = (work: () => Promise<unknown>) => void work().catch(() => undefined);
      made.realtime = connectRealtime({
        http,
        base: server,
        deviceId: self.deviceId,
        WebSocket,
        onEvent: (name) => {
          if (name === 'sync') ignore(() => client.sync());
          else if (name === 'clip') ignore(options.receive);
          else if (name === 'policy.changed') ignore(() => loadPolicy(made));
        },
        onStop: (reason) => {
          if (reason === 'revoked') ignore(() => clearAccount('revoked'));
          else if (reason === 'signed_out') ignore(() => clearAccount('expired'));
        },
      });
    }
    context = made;
    if (restore) await saveUnits();
    // What the first copy or generated password follows; without it, the defaults.
    await loadPolicy(made).catch(() => undefined);
    return made;
  }

  /** The open context, opened once for every caller waiting on it. */
  function ensureOpen(): Promise<OpenContext> {
    if (context) return Promise.resolve(context);
    opening ??= open().finally(() => {
      opening = undefined;
    });
    return opening;
  }

  /** The periodic lock check: "locked" or "open". */
  async function tick(): Promise<'locked' | 'open'> {
    if ((await readKey(session, sessionKeys.unlocked)) === undefined) return 'locked';
    let open: OpenContext;
    try {
      open = await ensureOpen();
    } catch {
      return 'locked';
    }
    const ticked = await open.client.lockTick();
    if (ticked.allClosed && ticked.closed.length > 0) {
      await lock();
      return 'locked';
    }
    await saveUnits();
    await options.receive().catch(() => undefined);
    return 'open';
  }

  /** Tells the service this device is gone, then signs out locally in every case. */
  async function signOut(): Promise<void> {
    const stored = await local.get([localKeys.tokens, localKeys.server]);
    const tokens = stored[localKeys.tokens] as StoredTokens | undefined;
    const server = stored[localKeys.server] as string | undefined;
    let removed = false;
    if (tokens) {
      let open = context;
      if (!open && (await readKey(session, sessionKeys.unlocked)) !== undefined)
        open = await ensureOpen().catch(() => undefined);
      try {
        if (open) await open.http.post('/api/logout');
        else await bearerLogout(fetch, server ?? '', tokens.accessToken);
        removed = true;
      } catch (error) {
        removed = error instanceof ApiError && error.code === 'device_revoked';
      }
    }
    await clearAccount(removed ? undefined : 'not_removed');
  }

  return {
    ensureOpen,
    saveUnits,
    /** Called by every item-level handler after opening the context. */
    touch: saveUnits,
    signOutOn401,
    clearAccount,
    lock,
    tick,
    signOut,
    dropPin,
    dropDeviceKey,
    refreshPhoneUnlock,
    sessionClient,
    serial,
    get context(): OpenContext | undefined {
      return context;
    },
  };
}

export type Session = ReturnType<typeof createSession>;

async function bearerLogout(fetch: FetchLike, server: string, accessToken: string): Promise<void> {
  let response: Response;
  try {
    response = await fetch(server + '/api/logout', {
      method: 'POST',
      credentials: 'omit',
      headers: { authorization: `Bearer ${accessToken}`, 'content-type': 'application/json' },
      body: '{}',
    });
  } catch {
    throw new ApiError(0, 'offline');
  }
  if (response.ok) return;
  let code = 'error';
  try {
    const body = (await response.json()) as { error?: unknown };
    if (typeof body?.error === 'string' && body.error !== '') code = body.error;
  } catch {
    // No readable body: the plain code stays.
  }
  throw new ApiError(response.status, code);
}
