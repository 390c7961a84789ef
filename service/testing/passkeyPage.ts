// The page that the browser tests load from the service's own origin: the real
// client modules, reachable from the test through `window.tessalock`.
import { makeSession, type AccountInfo, type Session } from '../../web/core/account';
import { ApiError, createHttp } from '../../web/core/api';
import {
  createAccountKeys,
  deriveLoginKeys,
  minKdf,
  unlockAccount,
  type KdfRecord,
} from '../../web/core/crypto';
import {
  addAccountPasskey,
  assertionJson,
  listAccountPasskeys,
  passkeyErrorMessage,
  passkeysSupported,
  removeAccountPasskey,
  signInWithPasskey,
  type CredentialsLike,
  type PublicKeyCredentialLike,
} from '../../web/core/passkeys';
import { fromBase64url } from '../../web/core/passkeys/base64url';
import { ensureWebDevice, webDeviceStore } from '../../web/core/webDevice';

const http = createHttp();
let session: Session | undefined;
let kek: Uint8Array | undefined;

const hex = (bytes: Uint8Array) =>
  Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
/** The session as plain values, to compare across the two ways in. */
const summary = (opened: Session) => ({
  me: opened.me,
  vmk: hex(opened.vmk),
  publicKey: hex(opened.keyPair.publicKey),
  privateKey: hex(opened.keyPair.privateKey),
});

export interface PageFailure {
  name?: string;
  message?: string;
  status?: number;
  code?: string;
  /** What the sign-in page or the passkey panel would show. */
  sentence: string;
}

export type Outcome<T> = { ok: T } | { failed: PageFailure };

/** Failures cross into the test as plain values. */
async function outcome<T>(run: () => Promise<T>): Promise<Outcome<T>> {
  try {
    return { ok: await run() };
  } catch (error) {
    const failure = error as { name?: string; message?: string };
    return {
      failed: {
        name: failure.name,
        message: failure.message,
        ...(error instanceof ApiError ? { status: error.status, code: error.code } : {}),
        sentence: passkeyErrorMessage(error),
      },
    };
  }
}

/** Tampers with one byte of the assertion's signature before it is sent. */
function tamperedCredentials(): CredentialsLike {
  return {
    create: (options) => navigator.credentials.create(options),
    async get(options) {
      const credential = (await navigator.credentials.get(options)) as PublicKeyCredential | null;
      if (!credential) return null;
      const response = credential.response as AuthenticatorAssertionResponse;
      const signature = new Uint8Array(response.signature.slice(0));
      signature[signature.length - 1]! ^= 0x01;
      return {
        id: credential.id,
        rawId: credential.rawId,
        type: credential.type,
        response: {
          clientDataJSON: response.clientDataJSON,
          authenticatorData: response.authenticatorData,
          signature: signature.buffer,
          userHandle: response.userHandle,
        },
      } as unknown as Credential;
    },
  };
}

/** Finds a CBOR text key followed by a byte string of one-byte length; the string's offset and length. */
function cborBytesAfter(
  bytes: Uint8Array,
  key: string,
): { at: number; length: number } | undefined {
  const pattern = [0x60 + key.length, ...Array.from(key, (c) => c.charCodeAt(0))];
  for (let i = 0; i + pattern.length + 2 <= bytes.length; i++) {
    if (pattern.every((b, j) => bytes[i + j] === b) && bytes[i + pattern.length] === 0x58) {
      return { at: i + pattern.length + 2, length: bytes[i + pattern.length + 1]! };
    }
  }
  return undefined;
}

/** The last attestation's format, read from its attestation object. */
let lastFormat = '';

/** Creates passkeys as the browser does, optionally with one byte of the attestation signature changed. */
const attestingCredentials = (tamper: boolean): CredentialsLike => ({
  get: (options) => navigator.credentials.get(options),
  async create(options) {
    const credential = (await navigator.credentials.create(options)) as PublicKeyCredential | null;
    if (!credential) return null;
    const response = credential.response as AuthenticatorAttestationResponse;
    const object = new Uint8Array(response.attestationObject.slice(0));
    lastFormat =
      ['packed', 'none', 'fido-u2f'].find((fmt) =>
        new TextDecoder('latin1')
          .decode(object)
          .includes(`fmt${String.fromCharCode(0x60 + fmt.length)}${fmt}`),
      ) ?? 'other';
    if (tamper) {
      const sig = cborBytesAfter(object, 'sig');
      if (!sig) throw new Error('the attestation carries no signature');
      object[sig.at + Math.floor(sig.length / 2)]! ^= 0x01;
    }
    return {
      id: credential.id,
      rawId: credential.rawId,
      type: credential.type,
      response: { clientDataJSON: response.clientDataJSON, attestationObject: object.buffer },
    } as unknown as Credential;
  },
});

/** Keeps the last assertion, so that a test can send it again. */
let lastAssertion: Credential | undefined;
const recordingCredentials: CredentialsLike = {
  create: (options) => navigator.credentials.create(options),
  async get(options) {
    const credential = await navigator.credentials.get(options);
    if (credential) lastAssertion = credential;
    return credential;
  },
};

/** Asks the authenticator for another credential than the ones the service allowed. */
const foreignCredentials = (id: string): CredentialsLike => ({
  create: (options) => navigator.credentials.create(options),
  get: (options) =>
    navigator.credentials.get({
      ...options,
      publicKey: {
        ...options.publicKey!,
        allowCredentials: [{ type: 'public-key', id: fromBase64url(id) }],
      },
    }),
});

const api = {
  passkeysSupported,
  async signUp(email: string, password: string) {
    const { record, authKey } = await createAccountKeys(password, minKdf);
    return http.post<{ totpSecret: string }>('/api/signup', { email, authKey, record });
  },
  confirmSignUp: (code: string) =>
    outcome(() => http.post<AccountInfo>('/api/signup/totp', { code })),
  /** The password step of the sign-in. */
  startSignIn: (email: string, password: string) =>
    outcome(async () => {
      const { kdf } = await http.post<{ kdf: KdfRecord }>('/api/prelogin', { email });
      const keys = await deriveLoginKeys(password, kdf);
      kek = keys.kek;
      return http.post<{ passkey?: boolean }>('/api/login', { email, authKey: keys.authKey });
    }),
  /** The code step, as the sign-in page finishes it. */
  finishWithCode: (code: string) =>
    outcome(async () => {
      const info = await http.post<AccountInfo>('/api/login/totp', { code });
      session = makeSession(info, await unlockAccount(kek!, info.record));
      return summary(session);
    }),
  signInWithPasskey: (how: 'plain' | 'tampered' | { foreign: string } = 'plain') =>
    outcome(async () => {
      const credentials =
        how === 'tampered'
          ? tamperedCredentials()
          : how === 'plain'
            ? recordingCredentials
            : foreignCredentials(how.foreign);
      session = await signInWithPasskey(http, { kek: kek! }, { credentials });
      return summary(session);
    }),
  /** Sends the last assertion again, without asking for a challenge first. */
  replayAssertion: () =>
    outcome(() =>
      http.post('/api/login/passkey', {
        credential: assertionJson(lastAssertion as unknown as PublicKeyCredentialLike),
      }),
    ),
  addPasskey: (password: string, label: string, tamper = false) =>
    outcome(() =>
      addAccountPasskey(http, session!, {
        password,
        label,
        credentials: attestingCredentials(tamper),
      }),
    ),
  lastAttestationFormat: () => lastFormat,
  listPasskeys: () => outcome(() => listAccountPasskeys(http)),
  removePasskey: (id: string) => outcome(() => removeAccountPasskey(http, id)),
  me: () => outcome(() => http.get<AccountInfo>('/api/me')),
  signOut: () => outcome(() => http.post('/api/logout')),
  /** The unlock page's way in: the signed-in account opened with the password. */
  unlock: (password: string) =>
    outcome(async () => {
      const info = await http.get<AccountInfo>('/api/me');
      const keys = await deriveLoginKeys(password, info.record.kdf);
      session = makeSession(info, await unlockAccount(keys.kek, info.record));
      return session.me.id;
    }),
  ensureWebDevice: () =>
    outcome(async () => {
      const state = await ensureWebDevice(http, session!, { name: 'Chrome on Linux' });
      return { deviceId: state.self?.deviceId ?? null, devices: state.devices.length };
    }),
  storedWebDevice: () => outcome(() => webDeviceStore().get(`web-device:${session!.me.id}`)),
};

declare global {
  interface Window {
    tessalock: typeof api;
  }
}

window.tessalock = api;
document.body.dataset.ready = 'true';
