// A desktop core over the desktop adapter, with a fake command channel, talking
// to the in-process reference service.
import { memoryStore } from '../../web/core/cache';
import { b64uEncode, wrapDeviceKeys } from '../../web/core/crypto';
import { normaliseItem } from '../../web/core/items';
import type { SyncAnswer } from '../../web/core/sync';
import { fakeVaultService } from '../../web/core/sync/testing';
import { accountWithKeys, addDevice, type TestAccount } from '../../service/testing/devices';
import type { TestService } from '../../service/testing/testService';
import { createCore } from './createCore';
import { desktopPlatform } from './platform/desktopPlatform';
import { memorySessionStore } from './platform/memorySessionStore';
import type { CoreOptions } from './types';

export interface Call {
  key: string;
  args: unknown;
  options?: unknown;
}

type Answer = (args: unknown, options?: unknown) => unknown;

/** The program's commands as a test sees them: the state file as a map, every call logged. */
export function fakeCommands() {
  const state = new Map<string, unknown>();
  const calls: Call[] = [];
  const failing = new Map<string, string>();
  const answers = new Map<string, Answer>();
  let keychain: string | null = null;
  const clone = <T>(value: T): T => structuredClone(value);
  const answer = (key: string, args: Record<string, unknown>): unknown => {
    switch (key) {
      case 'store_get':
        return Object.fromEntries(
          (args.keys as string[]).filter((k) => state.has(k)).map((k) => [k, clone(state.get(k))]),
        );
      case 'store_set':
        for (const [k, v] of Object.entries(args.items as object)) state.set(k, clone(v));
        return null;
      case 'store_remove':
        for (const k of args.keys as string[]) state.delete(k);
        return null;
      case 'keystore_get':
        return keychain;
      case 'keystore_set':
        keychain = args.value as string;
        return null;
      case 'keystore_remove':
        keychain = null;
        return null;
      case 'type_into_previous':
        throw 'no_typing';
      default:
        return null;
    }
  };
  const invoke = async <T>(key: string, args: unknown = {}, options?: unknown): Promise<T> => {
    calls.push({ key, args: clone(args), ...(options !== undefined ? { options } : {}) });
    await Promise.resolve();
    const failure = failing.get(key);
    if (failure !== undefined) throw failure;
    const given = answers.get(key);
    if (given) return (await given(args, options)) as T;
    return answer(key, args as Record<string, unknown>) as T;
  };
  return {
    invoke,
    state,
    calls,
    /** The command rejects with this error string from now on; undefined restores it. */
    fail(key: string, error: string | undefined) {
      if (error === undefined) failing.delete(key);
      else failing.set(key, error);
    },
    /** The command answers through this function from now on. */
    answer(key: string, reply: Answer) {
      answers.set(key, reply);
    },
    callsOf: (key: string) => calls.filter((call) => call.key === key).map((call) => call.args),
  };
}

export type FakeCommands = ReturnType<typeof fakeCommands>;

/**
 * Shares an extra folder with the account beside what the service stores: a
 * folder with "fill" access, which this service cannot share by itself.
 */
export async function withSharedFolder(account: TestAccount) {
  const extra = fakeVaultService();
  const key = await extra.addSharedFolder(account.keyPair.publicKey, 'logins', 'Logins', 'fill');
  const fetch = async (input: string, init: RequestInit = {}): Promise<Response> => {
    const response = await globalThis.fetch(input, init);
    if (!new URL(input).pathname.startsWith('/api/sync') || !response.ok) return response;
    const answer = (await response.json()) as SyncAnswer;
    const merged: SyncAnswer = {
      ...answer,
      shared: [...(answer.shared ?? []), ...extra.shared.values()],
      items: [...(answer.items ?? []), ...extra.items.values()],
    };
    return new Response(JSON.stringify(merged), {
      status: 200,
      headers: { 'content-type': 'application/json' },
    });
  };
  return {
    fetch,
    addItem: (id: string, value: unknown) => extra.addItem(key, id, 'logins', normaliseItem(value)),
  };
}

export interface CoreSetup {
  service: TestService;
  email?: string;
  unlocked?: boolean;
  fetch?: (input: string, init: RequestInit) => Promise<Response>;
  account?: TestAccount;
  now?: () => number;
  /** Options given beside the desktop adapter's, such as a page deliverer. */
  extra?: Partial<CoreOptions>;
}

/** An account with a device of this computer, stored as a sign-in would store it. */
export async function signedInCore({
  service,
  email = 'ann@example.com',
  unlocked = true,
  fetch = (input, init) => globalThis.fetch(input, init),
  account: given,
  now,
  extra = {},
}: CoreSetup) {
  const account = given ?? (await accountWithKeys(service, email));
  const device = await addDevice(service, account, 'This computer', 'desktop');
  const me = await account.app.get<{ record: unknown }>('/api/me');
  const commands = fakeCommands();
  commands.state.set('server', service.url);
  commands.state.set('account', { userId: account.id, email: account.email, record: me.record });
  commands.state.set('device', {
    deviceId: device.self.deviceId,
    wrapped: await wrapDeviceKeys(account.vmk, device.self.deviceId, device.self.device),
  });
  commands.state.set('tokens', {
    accessToken: device.tokens.accessToken,
    refreshToken: device.tokens.refreshToken,
  });
  const session = memorySessionStore();
  if (unlocked) await session.set({ unlocked: { vmk: await b64uEncode(account.vmk) } });
  const cacheStore = memoryStore();
  const core = createCore({
    ...desktopPlatform({
      invoke: commands.invoke,
      fetch,
      cacheStore,
      session,
      origin: service.url,
      userAgent: 'Mozilla/5.0 (X11; Linux x86_64)',
      ...(now ? { now } : {}),
    }),
    ...extra,
  });
  return { core, commands, session, cacheStore, account, device };
}

export const login = (title: string, fields: Record<string, string>, extra: object = {}) => ({
  v: 2,
  type: 'login',
  title,
  fields,
  ...extra,
});
