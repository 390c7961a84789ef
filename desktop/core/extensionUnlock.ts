// The browser extension's unlock request: the vault master key sealed to the
// request's one-time key, once every check has passed.
import { b64uDecode, sealTo, type Bytes } from '../../web/core/crypto';
import type { CoreDeps } from './context';
import { isRecord, localKeys, readKey, sessionKeys } from './state';
import type { StoredAccount } from './types';

export type ExtensionUnlockAnswer =
  | { ok: false; error: 'off' | 'locked' | 'other_account' | 'bad_request' }
  | { ok: true; sealed: string };

const PUBLIC_KEY_BYTES = 32;
const BASE64URL = /^[A-Za-z0-9_-]*$/;

async function publicKeyOf(value: unknown): Promise<Bytes | undefined> {
  if (typeof value !== 'string' || !BASE64URL.test(value)) return undefined;
  try {
    const bytes = await b64uDecode(value);
    return bytes.length === PUBLIC_KEY_BYTES ? bytes : undefined;
  } catch {
    return undefined;
  }
}

export function extensionUnlock({ options, now, session, notify }: CoreDeps) {
  return async (request: unknown): Promise<ExtensionUnlockAnswer> => {
    const stored = await options.local.get([
      localKeys.account,
      localKeys.server,
      localKeys.nativeHost,
    ]);
    if (stored[localKeys.nativeHost] !== true) return { ok: false, error: 'off' };
    await session.tick();
    const account = stored[localKeys.account] as StoredAccount | undefined;
    const unlocked = await readKey<{ vmk?: unknown }>(options.session, sessionKeys.unlocked);
    if (!isRecord(account) || typeof unlocked?.vmk !== 'string')
      return { ok: false, error: 'locked' };
    const asked = isRecord(request) ? request : {};
    if (
      asked.type !== 'unlock' ||
      asked.server !== stored[localKeys.server] ||
      asked.userId !== account.userId
    )
      return { ok: false, error: 'other_account' };
    const publicKey = await publicKeyOf(asked.publicKey);
    if (!publicKey) return { ok: false, error: 'bad_request' };
    await notify({
      id: `unlocked-${now()}`,
      title: 'Tessalock unlocked your browser',
      message: 'The Tessalock extension was unlocked from this computer.',
    }).catch(() => undefined);
    return { ok: true, sealed: await sealTo(publicKey, await b64uDecode(unlocked.vmk)) };
  };
}
