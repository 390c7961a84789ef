// A software WebAuthn authenticator: P-256 passkeys kept inside login items,
// made and used through the web view's own cryptography.
import type { Passkey } from '../../../web/core/items';
import { fromBase64url, toBase64url } from '../../../web/core/passkeys/base64url';
import { cborEncode, type CborValue } from './cbor';
import { PasskeyError } from './passkeyError';
import { resolveRpId } from './rpId';

export type StoredPasskey = Passkey;

const ES256 = -7;
const AAGUID = new Uint8Array(16);
const ecdsa = { name: 'ECDSA', namedCurve: 'P-256' } as const;
const signing = { name: 'ECDSA', hash: 'SHA-256' } as const;
const base64url = /^[A-Za-z0-9_-]*$/;

export const flagBits = {
  userPresent: 0x01,
  userVerified: 0x04,
  backupEligible: 0x08,
  backupState: 0x10,
  attested: 0x40,
} as const;

export interface PasskeyInput {
  origin: string;
  challenge: string;
  crossOrigin?: boolean;
  uv?: boolean;
  packageName?: string;
  clientDataHash?: string;
  subtle?: SubtleCrypto;
}

export interface CreateInput extends PasskeyInput {
  rpId?: string;
  user: { id: string; name: string };
  random?: (length: number) => Uint8Array;
  now?: () => number;
}

export interface SignInput extends PasskeyInput {
  passkey: StoredPasskey;
}

export function authenticatorFlags({ uv = true, attested = false } = {}): number {
  let flags = flagBits.userPresent | flagBits.backupEligible | flagBits.backupState;
  if (uv) flags |= flagBits.userVerified;
  if (attested) flags |= flagBits.attested;
  return flags;
}

function concat(...parts: Uint8Array[]): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const utf8 = (text: string): Uint8Array<ArrayBuffer> => new TextEncoder().encode(text);

async function sha256(subtle: SubtleCrypto, bytes: Uint8Array<ArrayBuffer>): Promise<Uint8Array> {
  return new Uint8Array(await subtle.digest('SHA-256', bytes));
}

/** Decodes a base64url text, refusing any other character. */
export function decodeBase64url(text: string): Uint8Array<ArrayBuffer> {
  if (typeof text !== 'string' || !base64url.test(text) || text.length % 4 === 1)
    throw new PasskeyError('bad_encoding');
  return fromBase64url(text);
}

/** The client data in its fixed key order, as UTF-8. */
export function clientDataJson({
  type,
  challenge,
  origin,
  crossOrigin = false,
  packageName,
  app = false,
}: {
  type: 'webauthn.create' | 'webauthn.get';
  challenge: string;
  origin: string;
  crossOrigin?: boolean;
  packageName?: string;
  app?: boolean;
}): Uint8Array<ArrayBuffer> {
  const data: Record<string, unknown> = { type, challenge, origin, crossOrigin };
  if (app && packageName) data.androidPackageName = packageName;
  return utf8(JSON.stringify(data));
}

/** A raw r ‖ s signature as a DER SEQUENCE of two INTEGERs. */
export function derSignature(raw: Uint8Array): Uint8Array<ArrayBuffer> {
  const half = raw.length / 2;
  const integer = (bytes: Uint8Array): Uint8Array => {
    let start = 0;
    while (start < bytes.length - 1 && bytes[start] === 0) start++;
    let body = bytes.subarray(start);
    if (body[0]! >= 0x80) body = concat(new Uint8Array([0]), body);
    return concat(new Uint8Array([0x02, body.length]), body);
  };
  const r = integer(raw.subarray(0, half));
  const s = integer(raw.subarray(half));
  return concat(new Uint8Array([0x30, r.length + s.length]), r, s);
}

/** The client data to send back and the hash to sign: the caller's own hash when given. */
async function clientData(
  subtle: SubtleCrypto,
  input: PasskeyInput,
  type: 'webauthn.create' | 'webauthn.get',
  app: boolean,
  origin: string,
): Promise<{ json: string; hash: Uint8Array }> {
  if (input.clientDataHash !== undefined && input.clientDataHash !== null) {
    let hash: Uint8Array;
    try {
      hash = decodeBase64url(input.clientDataHash);
    } catch {
      throw new PasskeyError('bad_client_data_hash');
    }
    if (hash.length !== 32) throw new PasskeyError('bad_client_data_hash');
    return { json: toBase64url(utf8('{}')), hash };
  }
  decodeBase64url(input.challenge);
  const json = clientDataJson({
    type,
    challenge: input.challenge,
    origin,
    crossOrigin: input.crossOrigin === true,
    ...(input.packageName ? { packageName: input.packageName } : {}),
    app,
  });
  return { json: toBase64url(json), hash: await sha256(subtle, json) };
}

function coseKey(rawPublicKey: Uint8Array): Uint8Array {
  return cborEncode(
    new Map<number, number | Uint8Array>([
      [1, 2],
      [3, ES256],
      [-1, 1],
      [-2, rawPublicKey.subarray(1, 33)],
      [-3, rawPublicKey.subarray(33, 65)],
    ]),
  );
}

const defaultSubtle = (): SubtleCrypto => globalThis.crypto.subtle;
const defaultRandom = (length: number): Uint8Array =>
  globalThis.crypto.getRandomValues(new Uint8Array(length));

export async function createPasskey(input: CreateInput) {
  const subtle = input.subtle ?? defaultSubtle();
  const random = input.random ?? defaultRandom;
  const now = input.now ?? Date.now;
  const party = resolveRpId(input.origin, input.rpId);
  const data = await clientData(subtle, input, 'webauthn.create', party.app, party.origin);

  const keys = (await subtle.generateKey(ecdsa, true, ['sign', 'verify'])) as CryptoKeyPair;
  const pkcs8 = new Uint8Array(await subtle.exportKey('pkcs8', keys.privateKey));
  const spki = new Uint8Array(await subtle.exportKey('spki', keys.publicKey));
  const raw = new Uint8Array(await subtle.exportKey('raw', keys.publicKey));
  const credentialId = Uint8Array.from(random(16));
  const idLength = new Uint8Array([credentialId.length >> 8, credentialId.length & 0xff]);
  const authData = concat(
    await sha256(subtle, utf8(party.rpId)),
    new Uint8Array([authenticatorFlags({ uv: input.uv !== false, attested: true })]),
    new Uint8Array(4),
    AAGUID,
    idLength,
    credentialId,
    coseKey(raw),
  );
  const attestationObject = cborEncode(
    new Map<string, CborValue>([
      ['fmt', 'none'],
      ['attStmt', new Map<string, CborValue>()],
      ['authData', authData],
    ]),
  );
  const id = toBase64url(credentialId);
  const passkey: StoredPasskey = {
    credentialId: id,
    rpId: party.rpId,
    userHandle: input.user.id,
    userName: input.user.name,
    privateKey: toBase64url(pkcs8),
    signCount: 0,
    createdAt: new Date(now()).toISOString(),
  };
  return {
    passkey,
    response: {
      id,
      rawId: id,
      type: 'public-key' as const,
      authenticatorAttachment: 'platform' as const,
      clientDataJSON: data.json,
      attestationObject: toBase64url(attestationObject),
      authenticatorData: toBase64url(authData),
      publicKey: toBase64url(spki),
      publicKeyAlgorithm: ES256,
      transports: ['internal', 'hybrid'],
    },
  };
}

export type PasskeyRegistration = Awaited<ReturnType<typeof createPasskey>>['response'];

export async function signWithPasskey(input: SignInput) {
  const subtle = input.subtle ?? defaultSubtle();
  const { passkey } = input;
  const party = resolveRpId(input.origin, passkey.rpId);
  const data = await clientData(subtle, input, 'webauthn.get', party.app, party.origin);
  const authData = concat(
    await sha256(subtle, utf8(party.rpId)),
    new Uint8Array([authenticatorFlags({ uv: input.uv !== false })]),
    new Uint8Array(4),
  );
  const key = await subtle.importKey('pkcs8', decodeBase64url(passkey.privateKey), ecdsa, false, [
    'sign',
  ]);
  const raw = new Uint8Array(await subtle.sign(signing, key, concat(authData, data.hash)));
  return {
    id: passkey.credentialId,
    rawId: passkey.credentialId,
    type: 'public-key' as const,
    authenticatorAttachment: 'platform' as const,
    clientDataJSON: data.json,
    authenticatorData: toBase64url(authData),
    signature: toBase64url(derSignature(raw)),
    userHandle: passkey.userHandle === '' ? null : passkey.userHandle,
  };
}

export type PasskeyAssertion = Awaited<ReturnType<typeof signWithPasskey>>;
