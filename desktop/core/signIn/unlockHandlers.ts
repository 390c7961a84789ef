// Unlocking a signed-in account: the master password, the PIN, the device key,
// a desktop program and a phone; and the reveal window of the passwords-only mode.
import { ApiError, createApiClient, type FetchLike } from '../../../web/core/api';
import {
  b64uDecode,
  b64uEncode,
  deriveLoginKeys,
  newBoxKeyPair,
  newDeviceUnlockKey,
  newKdf,
  openAccountKeys,
  openSealed,
  unwrapDeviceKeys,
  unwrapKey,
  wrapKey,
  type Bytes,
} from '../../../web/core/crypto';
import {
  cancelPhoneUnlock,
  pollPhoneUnlock,
  startPhoneUnlock,
  type PhoneUnlockRequest,
} from '../../../web/core/phone';
import type { CoreDeps } from '../context';
import { deviceKeyError, vmkFromDeviceKey, vmkFromPin } from '../deviceUnlock';
import { isRecord, localKeys, pinRules, readKey, revealWindowMs, sessionKeys } from '../state';
import type { StoredAccount, StoredDevice, StoredTokens } from '../types';
import { reportApprover } from './approvalHandlers';
import { checkRecord, deviceWords, openUnlocked, storeUnlocked } from './opening';

const signedOut = (): ApiError => new ApiError(401, 'signed_out');
const badPassword = (): ApiError => new ApiError(401, 'bad_password');
/** Wrong master passwords in a row the reveal prompt takes; the next one locks. */
const revealTries = 5;
const pinFormat = new RegExp(`^[0-9]{${pinRules.min},${pinRules.max}}$`);

/** What a signed-in computer keeps: account, device, tokens and server. */
async function storedAccount({ options }: CoreDeps) {
  const stored = await options.local.get([
    localKeys.account,
    localKeys.device,
    localKeys.tokens,
    localKeys.server,
  ]);
  const account = stored[localKeys.account] as StoredAccount | undefined;
  const device = stored[localKeys.device] as StoredDevice | undefined;
  const tokens = stored[localKeys.tokens] as StoredTokens | undefined;
  const server = stored[localKeys.server];
  return {
    account: isRecord(account) ? account : undefined,
    device: isRecord(device) ? device : undefined,
    tokens: isRecord(tokens) ? tokens : undefined,
    server: typeof server === 'string' ? server : '',
  };
}

const pinText = (pin: unknown): string =>
  typeof pin === 'number' && Number.isInteger(pin)
    ? String(pin)
    : typeof pin === 'string'
      ? pin
      : '';

/** The password's key-encryption key for the account record; a weak or broken record opens nothing. */
async function kekOf(password: unknown, account: StoredAccount): Promise<Bytes | undefined> {
  try {
    return (await deriveLoginKeys(typeof password === 'string' ? password : '', account.record.kdf))
      .kek;
  } catch {
    return undefined;
  }
}

async function unwrapped(wrapped: string, kek: Bytes | undefined): Promise<Bytes | undefined> {
  if (!kek) return undefined;
  try {
    return await unwrapKey(wrapped, kek);
  } catch {
    return undefined;
  }
}

export function unlockHandlers(deps: CoreDeps) {
  const { options, session, status, now } = deps;
  const { local } = options;
  const kept = options.session;
  const plainFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  /** A client that carries no cookies at all. */
  const plainClient = (server: string) =>
    createApiClient({ base: server, fetch: plainFetch, credentials: 'omit' });

  /** Whether the service's salt for the account differs from the stored one; any failure says no. */
  async function passwordChangedElsewhere(server: string, account: StoredAccount) {
    try {
      const { kdf } = await plainClient(server).post<{ kdf?: { salt?: unknown } }>(
        '/api/prelogin',
        { email: account.email },
      );
      return typeof kdf?.salt === 'string' && kdf.salt !== account.record.kdf.salt;
    } catch {
      return false;
    }
  }

  /** The device keys and the token client of the stored device. */
  async function deviceClient(vmk: Bytes) {
    const { account, device, tokens, server } = await storedAccount(deps);
    if (!account || !device || !tokens || server === '') throw signedOut();
    const self = {
      deviceId: device.deviceId,
      device: await unwrapDeviceKeys(vmk, device.deviceId, device.wrapped),
    };
    return { account, http: session.sessionClient(server, self, tokens) };
  }

  async function unlock({ password }: Record<string, unknown>) {
    const { account, server } = await storedAccount(deps);
    if (!account) throw signedOut();
    const kek = await kekOf(password, account);
    let vmk = await unwrapped(account.record.wrappedVmk, kek);
    if (!vmk) {
      if (await passwordChangedElsewhere(server, account))
        throw new ApiError(409, 'password_changed');
      throw badPassword();
    }
    const { http } = await deviceClient(vmk);
    await checkRecord(deps, http, account, async (record) => {
      if (record.wrappedVmk === account.record.wrappedVmk) return;
      const newer = await unwrapped(record.wrappedVmk, kek);
      if (!newer) throw badPassword();
      vmk = newer;
    });
    await storeUnlocked(deps, vmk, true);
    await session.serial(async () => {
      const stored = await local.get([localKeys.deviceUnlock, localKeys.deviceKey]);
      const pin = stored[localKeys.deviceUnlock];
      const key = stored[localKeys.deviceKey];
      const renewed: Record<string, unknown> = {};
      if (isRecord(pin)) renewed[localKeys.deviceUnlock] = { ...pin, failures: 0, since: now() };
      if (isRecord(key)) renewed[localKeys.deviceKey] = { ...key, since: now() };
      if (Object.keys(renewed).length > 0) await local.set(renewed);
    });
    return openUnlocked(deps);
  }

  /** Unlocks with a vault master key from elsewhere (PIN, device key, desktop program, phone). */
  async function unlockWithVmk(vmk: Bytes) {
    const { account } = await storedAccount(deps);
    if (!account) throw signedOut();
    try {
      await openAccountKeys(vmk, account.record);
    } catch {
      throw new ApiError(409, 'password_changed');
    }
    const { http } = await deviceClient(vmk);
    await checkRecord(deps, http, account, async (record) => {
      await openAccountKeys(vmk, record);
    });
    await storeUnlocked(deps, vmk, false);
    return openUnlocked(deps);
  }

  async function setPin({ pin }: Record<string, unknown>) {
    const keystore = options.keystore;
    if (!keystore) throw new ApiError(400, 'bad_request');
    const typed = pinText(pin);
    if (!pinFormat.test(typed)) throw new ApiError(400, 'bad_pin_format');
    const open = await session.ensureOpen();
    const { duk, wrappedVmk } = await newDeviceUnlockKey(open.keys.vmk);
    const kdf = await newKdf();
    const { kek } = await deriveLoginKeys(typed, kdf);
    try {
      await keystore.set(await wrapKey(duk, kek));
    } catch {
      throw new ApiError(503, 'no_keystore');
    }
    await session.serial(() =>
      local.set({
        [localKeys.deviceUnlock]: {
          userId: open.account.userId,
          wrappedVmk,
          kdf,
          failures: 0,
          since: now(),
        },
      }),
    );
    return status();
  }

  async function removePin() {
    await session.dropPin();
    return status();
  }

  async function unlockPin({ pin }: Record<string, unknown>) {
    return unlockWithVmk(await vmkFromPin(deps, pinText(pin)));
  }

  async function setDeviceUnlock() {
    const adapter = options.deviceKey;
    const available =
      adapter !== undefined && (await Promise.resolve(adapter.available()).catch(() => false));
    if (!adapter || available !== true) throw new ApiError(400, 'bad_request');
    const open = await session.ensureOpen();
    const { duk, wrappedVmk } = await newDeviceUnlockKey(open.keys.vmk);
    try {
      await adapter.set(await b64uEncode(duk));
    } catch (error) {
      throw deviceKeyError(error);
    }
    await local.set({
      [localKeys.deviceKey]: { userId: open.account.userId, wrappedVmk, since: now() },
    });
    await reportApprover(deps).catch(() => undefined);
    return status();
  }

  async function removeDeviceUnlock() {
    await session.dropDeviceKey();
    await reportApprover(deps).catch(() => undefined);
    return status();
  }

  async function unlockDevice() {
    return unlockWithVmk(await vmkFromDeviceKey(deps));
  }

  async function unlockFromDesktop() {
    const { account, server } = await storedAccount(deps);
    if (!account) throw signedOut();
    if (!options.desktopUnlock) throw new ApiError(400, 'bad_request');
    const keyPair = await newBoxKeyPair();
    let answer: unknown;
    try {
      answer = await options.desktopUnlock({
        type: 'unlock',
        server,
        userId: account.userId,
        publicKey: await b64uEncode(keyPair.publicKey),
      });
    } catch {
      throw new ApiError(404, 'no_desktop');
    }
    if (!isRecord(answer) || answer.ok !== true) {
      const error = isRecord(answer) ? answer.error : undefined;
      const code =
        error === 'locked'
          ? 'desktop_locked'
          : error === 'other_account'
            ? 'desktop_other_account'
            : error === 'closed'
              ? 'desktop_closed'
              : 'no_desktop';
      throw new ApiError(409, code);
    }
    let vmk: Bytes;
    try {
      vmk = await openSealed(String(answer.sealed), keyPair);
    } catch {
      throw new ApiError(502, 'no_desktop');
    }
    return unlockWithVmk(vmk);
  }

  /** The open phone unlock (session key unlocking) as the phone functions take it. */
  async function phoneRequest(): Promise<PhoneUnlockRequest | undefined> {
    const unlocking = await readKey<Record<string, unknown>>(kept, sessionKeys.unlocking);
    if (!isRecord(unlocking) || typeof unlocking.id !== 'string') return undefined;
    const { device, tokens } = await storedAccount(deps);
    return {
      id: unlocking.id,
      expiresAt: 0,
      requestPublicKey: String(unlocking.publicKey),
      keyPair: {
        publicKey: await b64uDecode(String(unlocking.publicKey)),
        privateKey: await b64uDecode(String(unlocking.privateKey)),
      },
      who: { deviceId: device?.deviceId, refreshToken: tokens?.refreshToken },
    };
  }

  async function unlockPhone() {
    const { device, tokens, server } = await storedAccount(deps);
    if (!device || !tokens) throw signedOut();
    const request = await startPhoneUnlock(plainClient(server), {
      ...deviceWords(deps),
      who: { deviceId: device.deviceId, refreshToken: tokens.refreshToken },
    });
    await kept.set({
      [sessionKeys.unlocking]: {
        id: request.id,
        publicKey: await b64uEncode(request.keyPair.publicKey),
        privateKey: await b64uEncode(request.keyPair.privateKey),
      },
    });
    return { id: request.id };
  }

  async function unlockPhonePoll() {
    const request = await phoneRequest();
    if (!request) throw new ApiError(409, 'no_request');
    const { server } = await storedAccount(deps);
    const answer = await pollPhoneUnlock(plainClient(server), request);
    if (answer.status === 'pending') return { status: 'pending' };
    await kept.remove([sessionKeys.unlocking]);
    if (answer.status !== 'approved') return { status: answer.status };
    const vmk = await openSealed(String(answer.sealedVmk), request.keyPair);
    return { status: 'approved', state: await unlockWithVmk(vmk) };
  }

  async function unlockPhoneCancel() {
    const request = await phoneRequest();
    if (request) {
      const { server } = await storedAccount(deps);
      await cancelPhoneUnlock(plainClient(server), request).catch(() => undefined);
    }
    await kept.remove([sessionKeys.unlocking]);
    return status();
  }

  async function reveal({ password }: Record<string, unknown>) {
    const open = await session.ensureOpen();
    const vmk = await unwrapped(
      open.account.record.wrappedVmk,
      await kekOf(password, open.account),
    );
    return session.serial(async () => {
      if (!vmk) {
        const wrong = ((await readKey<number>(kept, sessionKeys.revealWrong)) ?? 0) + 1;
        if (wrong >= revealTries) {
          await kept.set({ [sessionKeys.revealWrong]: 0 });
          await session.lock();
        } else await kept.set({ [sessionKeys.revealWrong]: wrong });
        throw badPassword();
      }
      await kept.set({
        [sessionKeys.revealWrong]: 0,
        [sessionKeys.revealUntil]: now() + revealWindowMs,
      });
      return status();
    });
  }

  async function hide() {
    await kept.set({ [sessionKeys.revealUntil]: 0 });
    return status();
  }

  return {
    handlers: {
      unlock,
      setPin,
      removePin,
      unlockPin,
      setDeviceUnlock,
      removeDeviceUnlock,
      unlockDevice,
      unlockFromDesktop,
      unlockPhone,
      unlockPhonePoll,
      unlockPhoneCancel,
      reveal,
      hide,
    },
    unlockWithVmk,
  };
}
