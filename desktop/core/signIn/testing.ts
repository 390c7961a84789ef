// Accounts with a real password and cores on an empty computer, for the
// sign-in and unlock tests.
import { memoryStore } from '../../../web/core/cache';
import { createAccountKeys, minKdf } from '../../../web/core/crypto';
import { newClient } from '../../../service/testing/accounts';
import { authenticatorCode, type TestService } from '../../../service/testing/testService';
import { createCore } from '../createCore';
import { desktopPlatform } from '../platform/desktopPlatform';
import { fakeCommands } from '../testing';
import type { CoreOptions, CoreStatus } from '../types';

export const password = 'correct horse battery staple';

/** An account signed up as the App does it, with a password this core can derive keys from. */
export async function passwordAccount(service: TestService, email: string) {
  const app = newClient(service);
  const { record, authKey, session } = await createAccountKeys(password, minKdf);
  const { totpSecret } = await app.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey,
    record,
  });
  const me = await app.post<{ id: string }>('/api/signup/totp', {
    code: authenticatorCode(totpSecret, service.now()),
  });
  service.advance(30_000);
  return {
    app,
    email,
    authKey,
    totpSecret,
    id: me.id,
    vmk: session.vmk,
    keyPair: session.keyPair,
    publicKey: record.publicKey,
  };
}

export type PasswordAccount = Awaited<ReturnType<typeof passwordAccount>>;

const closedCodes = new Set(['UND_ERR_SOCKET', 'ECONNRESET', 'EPIPE']);

/**
 * Node's fetch, sending a request once more when the kept-alive connection it
 * reused was closed by the service at that moment (as the shell's HTTP client
 * does); under load the key derivations between requests make that likely.
 */
export async function nodeFetch(input: string, init: RequestInit = {}): Promise<Response> {
  try {
    return await globalThis.fetch(input, init);
  } catch (error) {
    const cause = (error as { cause?: { code?: unknown } }).cause;
    if (!closedCodes.has(String(cause?.code))) throw error;
    return globalThis.fetch(input, init);
  }
}

/** A core on a computer that has never signed in, with the program's commands faked. */
export function freshCore(
  service: TestService,
  {
    fetch = nodeFetch,
    now,
    extra = {},
    without = [],
  }: {
    fetch?: (input: string, init: RequestInit) => Promise<Response>;
    now?: () => number;
    extra?: Partial<CoreOptions>;
    /** Options the platform gives that this core goes without. */
    without?: (keyof CoreOptions)[];
  } = {},
) {
  const commands = fakeCommands();
  const cacheStore = memoryStore();
  const options: CoreOptions = {
    ...desktopPlatform({
      invoke: commands.invoke,
      fetch,
      cacheStore,
      origin: service.url,
      userAgent: 'Mozilla/5.0 (X11; Linux x86_64)',
      ...(now ? { now } : {}),
    }),
    ...extra,
  };
  for (const name of without) delete options[name];
  const core = createCore(options);
  /** The reply's value; a failed reply fails the test with its code. */
  const ask = async <T = CoreStatus>(message: Record<string, unknown>): Promise<T> => {
    const reply = await core.handle(message);
    if (!reply.ok) throw new Error(`${String(message.type)}: ${reply.error.code}`);
    return reply.value as T;
  };
  return { core, commands, cacheStore, ask };
}

export type FreshCore = ReturnType<typeof freshCore>;

/** Password and authenticator code; the service clock then moves past the used code. */
export async function signInWithCode(
  service: TestService,
  { ask }: FreshCore,
  account: PasswordAccount,
): Promise<CoreStatus> {
  await ask({ type: 'signIn', server: service.url, email: account.email, password });
  const state = await ask({
    type: 'signInCode',
    code: authenticatorCode(account.totpSecret, service.now()),
  });
  service.advance(30_000);
  return state;
}
