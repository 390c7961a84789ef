// Getting an account onto this computer: the password with a code or a phone,
// and the phone alone.
import {
  ApiError,
  createApiClient,
  hostOrigin,
  type FetchLike,
  type ServiceClient,
} from '../../../web/core/api';
import {
  b64uDecode,
  b64uEncode,
  deriveLoginKeys,
  openAccountKeys,
  unlockAccount,
  unwrapDeviceKeys,
  wrapDeviceKeys,
  type AccountRecord,
  type Bytes,
} from '../../../web/core/crypto';
import { listDevices, registerDevice, type OwnDevice } from '../../../web/core/devices';
import {
  cancelPhoneSignIn,
  openPhoneSealed,
  phoneRequestPath,
  startPhoneFreeSignIn,
  startPhoneSignIn,
  type PhoneStatus,
} from '../../../web/core/phone';
import type { CoreDeps } from '../context';
import { isRecord, localKeys, readKey, sessionKeys } from '../state';
import type { StoredAccount, StoredDevice, StoredTokens } from '../types';
import { checkServer } from './checkServer';
import { ownCookieJar } from './cookieJar';
import { deviceWords, openUnlocked, storeUnlocked } from './opening';

/** A sign-in under way (session key pending); the keys are base64url. */
interface PendingSignIn {
  server: string;
  email: string;
  kek?: string;
  phone?: boolean;
  phoneRequired?: boolean;
  free?: boolean;
  request?: { id: string; number: number | null; publicKey?: string; privateKey?: string };
}

/** The signed-in user as the service answers it. */
interface SignedInUser {
  id: string;
  email: string;
  record: AccountRecord;
  signPublicKey?: string;
}

interface LoginAnswer {
  needTotpSetup?: boolean;
  phone?: boolean;
  phoneRequired?: boolean;
}

const noSignIn = (): ApiError => new ApiError(409, 'no_sign_in');
const text = (value: unknown): string => (typeof value === 'string' ? value : '');

export function signInHandlers(deps: CoreDeps) {
  const { options, session, status } = deps;
  const { local } = options;
  const kept = options.session;
  const plainFetch: FetchLike = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
  const jarFetch = options.signInFetch ?? ownCookieJar(plainFetch).fetch;
  const fallbackOrigin = (): string => options.origin ?? hostOrigin();

  /** The sign-in client: the service's short-lived sign-in cookie, in the core's own jar. */
  const signInClient = (server: string): ServiceClient =>
    createApiClient({ base: server, fetch: jarFetch, credentials: 'include' });

  const readPending = async (): Promise<PendingSignIn | undefined> => {
    const pending = await readKey<PendingSignIn>(kept, sessionKeys.pending);
    return isRecord(pending) && typeof pending.server === 'string' ? pending : undefined;
  };
  const dropPending = () => kept.remove([sessionKeys.pending]);

  /** The stored device when the service still lists it, live and trusted, for this platform. */
  async function reuseDevice(
    client: ServiceClient,
    vmk: Bytes,
    userId: string,
  ): Promise<OwnDevice | undefined> {
    try {
      const stored = await local.get([localKeys.account, localKeys.device]);
      const account = stored[localKeys.account] as StoredAccount | undefined;
      const device = stored[localKeys.device] as StoredDevice | undefined;
      if (!isRecord(account) || account.userId !== userId || !isRecord(device)) return undefined;
      const listed = (await listDevices(client, { vmk })).find(
        (entry) => entry.id === device.deviceId,
      );
      if (
        !listed ||
        listed.platform !== deviceWords(deps).platform ||
        listed.revokedAt !== null ||
        !listed.trusted
      )
        return undefined;
      return {
        deviceId: device.deviceId,
        device: await unwrapDeviceKeys(vmk, device.deviceId, device.wrapped),
      };
    } catch {
      return undefined;
    }
  }

  /** Keys, device and tokens of a signed-in user; the sign-in cookie session ends either way. */
  async function finishSignIn(
    pending: PendingSignIn,
    client: ServiceClient,
    user: SignedInUser,
    phoneVmk?: Bytes,
  ) {
    try {
      const keys = phoneVmk
        ? await openAccountKeys(phoneVmk, user.record)
        : await unlockAccount(await b64uDecode(pending.kek ?? ''), user.record);
      const vmk = keys.vmk;
      const self =
        (await reuseDevice(client, vmk, user.id)) ??
        (await registerDevice(client, { vmk, me: user, ...deviceWords(deps) }));
      const tokens = await client.post<StoredTokens>(
        `/api/devices/${encodeURIComponent(self.deviceId)}/tokens`,
        {},
      );
      const before = await readKey<StoredAccount>(local, localKeys.account);
      if (!isRecord(before) || before.userId !== user.id) await session.clearAccount();
      else if (session.context) await session.lock();
      await local.set({
        [localKeys.account]: { userId: user.id, email: user.email, record: user.record },
        [localKeys.device]: {
          deviceId: self.deviceId,
          wrapped: await wrapDeviceKeys(vmk, self.deviceId, self.device),
        },
        [localKeys.tokens]: { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken },
      });
      await storeUnlocked(deps, vmk, true);
    } finally {
      await client.post('/api/logout', {}).catch(() => undefined);
      await dropPending();
    }
    return openUnlocked(deps);
  }

  async function signIn({ server, email, password }: Record<string, unknown>) {
    const origin = checkServer(server, fallbackOrigin());
    const address = text(email).trim();
    const client = signInClient(origin);
    const { kdf } = await client.post<{ kdf: Parameters<typeof deriveLoginKeys>[1] }>(
      '/api/prelogin',
      { email: address },
    );
    const { authKey, kek } = await deriveLoginKeys(text(password), kdf);
    const answer = await client.post<LoginAnswer>('/api/login', { email: address, authKey });
    if (answer.needTotpSetup) {
      await client.post('/api/logout', {}).catch(() => undefined);
      throw new ApiError(409, 'finish_signup');
    }
    await local.set({ [localKeys.server]: origin });
    await local.remove([localKeys.signedOutReason]);
    const pending: PendingSignIn = {
      server: origin,
      email: address,
      kek: await b64uEncode(kek),
      phone: answer.phone === true,
      phoneRequired: answer.phoneRequired === true,
    };
    await kept.set({ [sessionKeys.pending]: pending });
    return status();
  }

  async function signInCode({ code }: Record<string, unknown>) {
    const pending = await readPending();
    if (!pending) throw noSignIn();
    const client = signInClient(pending.server);
    const typed = typeof code === 'number' ? String(code) : text(code);
    const user = await client.post<SignedInUser>('/api/login/totp', { code: typed.trim() });
    return finishSignIn(pending, client, user);
  }

  async function signInPhone() {
    const pending = await readPending();
    if (!pending) throw noSignIn();
    if (pending.phone !== true) throw new ApiError(409, 'no_phone');
    const request = await startPhoneSignIn(signInClient(pending.server), deviceWords(deps));
    await kept.set({
      [sessionKeys.pending]: { ...pending, request: { id: request.id, number: request.number } },
    });
    return { number: request.number, id: request.id };
  }

  async function signInPhoneFree({ server, email }: Record<string, unknown>) {
    const origin = checkServer(server, fallbackOrigin());
    const address = text(email).trim();
    const request = await startPhoneFreeSignIn(signInClient(origin), {
      email: address,
      ...deviceWords(deps),
    });
    await local.set({ [localKeys.server]: origin });
    await local.remove([localKeys.signedOutReason]);
    const pending: PendingSignIn = {
      server: origin,
      email: address,
      free: true,
      request: {
        id: request.id,
        number: request.number,
        publicKey: await b64uEncode(request.keyPair.publicKey),
        privateKey: await b64uEncode(request.keyPair.privateKey),
      },
    };
    await kept.set({ [sessionKeys.pending]: pending });
    return { number: request.number, id: request.id };
  }

  /** Ends an open phone request: a phone-only sign-in ends with it, a confirmation goes back to the code. */
  async function endRequest(pending: PendingSignIn): Promise<void> {
    if (pending.free) await dropPending();
    else {
      const { request: _ended, ...rest } = pending;
      await kept.set({ [sessionKeys.pending]: rest });
    }
  }

  async function signInPhonePoll() {
    const pending = await readPending();
    const request = pending?.request;
    if (!pending || !isRecord(request) || typeof request.id !== 'string')
      throw new ApiError(409, 'no_request');
    const client = signInClient(pending.server);
    const answer = await client.get<PhoneStatus>(
      phoneRequestPath({ id: request.id, free: pending.free === true }),
    );
    if (answer.status === 'pending') return { status: 'pending' };
    if (answer.status !== 'approved') {
      await endRequest(pending);
      return { status: answer.status };
    }
    let vmk: Bytes | undefined;
    if (pending.free) {
      try {
        vmk = await openPhoneSealed(
          {
            keyPair: {
              publicKey: await b64uDecode(request.publicKey ?? ''),
              privateKey: await b64uDecode(request.privateKey ?? ''),
            },
          },
          text(answer.sealedVmk),
        );
      } catch (error) {
        await client.post('/api/logout', {}).catch(() => undefined);
        await dropPending();
        throw error;
      }
    }
    const user = answer.me as SignedInUser;
    return { status: 'approved', state: await finishSignIn(pending, client, user, vmk) };
  }

  async function signInPhoneCancel() {
    const pending = await readPending();
    if (pending?.request) {
      await cancelPhoneSignIn(signInClient(pending.server), {
        id: pending.request.id,
        free: pending.free === true,
      }).catch(() => undefined);
      await endRequest(pending);
    }
    return status();
  }

  async function cancelSignIn() {
    await dropPending();
    return status();
  }

  return {
    signIn,
    signInCode,
    signInPhone,
    signInPhoneFree,
    signInPhonePoll,
    signInPhoneCancel,
    cancelSignIn,
  };
}
