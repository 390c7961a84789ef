import { argon2id } from './argon2InWorker';
import { decodeB64u, encodeB64u, utf8, type Bytes } from './encoding';
import { cryptoError } from './errors';
import { sodium } from './sodium';

export interface KdfParams {
  alg: string;
  opslimit: number;
  memlimit: number;
}

export interface KdfRecord extends KdfParams {
  /** base64url of 16 random bytes */
  salt: string;
}

export interface KdfOptions {
  /** Skips the minimums; for tests and tools only, never for stored records. */
  allowWeak?: boolean;
}

export const KDF_ALG = 'argon2id13';

export const defaultKdf: Readonly<KdfParams> = Object.freeze({
  alg: KDF_ALG,
  opslimit: 3,
  memlimit: 67108864,
});

export const minKdf: Readonly<KdfParams> = Object.freeze({
  alg: KDF_ALG,
  opslimit: 2,
  memlimit: 19922944,
});

/**
 * The costliest record accepted. The record comes from the service, so it is
 * bounded to keep a hostile one from stalling sign-in or exhausting memory;
 * the bounds sit far above the defaults (and cover libsodium's "sensitive"
 * level of 4 passes over 1 GiB).
 */
export const maxKdf: Readonly<KdfParams> = Object.freeze({
  alg: KDF_ALG,
  opslimit: 10,
  memlimit: 1073741824,
});

export interface PasswordKeys {
  authKey: Bytes;
  wrapKey: Bytes;
}

/** A copy of the record's parameters with a fresh salt. */
export async function newKdf(record: KdfParams = defaultKdf): Promise<KdfRecord> {
  const s = await sodium();
  const { alg, opslimit, memlimit } = record;
  return { alg, opslimit, memlimit, salt: encodeB64u(s.randombytes_buf(16)) };
}

function checkKdf(record: KdfRecord, allowWeak: boolean): void {
  const { alg, opslimit, memlimit } = record;
  if (alg !== KDF_ALG) throw cryptoError('badKdf');
  if (!Number.isSafeInteger(opslimit) || !Number.isSafeInteger(memlimit))
    throw cryptoError('badKdf');
  if (opslimit > maxKdf.opslimit || memlimit > maxKdf.memlimit) throw cryptoError('badKdf');
  if (!allowWeak && (opslimit < minKdf.opslimit || memlimit < minKdf.memlimit))
    throw cryptoError('weakKdf');
}

/** Argon2id of the NFKC form of the password: 32 bytes of login proof, 32 of wrap key. */
export async function derivePasswordKeys(
  password: string,
  record: KdfRecord,
  { allowWeak = false }: KdfOptions = {},
): Promise<PasswordKeys> {
  if (typeof password !== 'string' || password === '') throw cryptoError('badPassword');
  checkKdf(record, allowWeak);
  const hash = await argon2id({
    password: utf8(password.normalize('NFKC')),
    salt: decodeB64u(record.salt),
    opslimit: record.opslimit,
    memlimit: record.memlimit,
  });
  return { authKey: hash.slice(0, 32), wrapKey: hash.slice(32, 64) };
}

export interface LoginKeys {
  /** base64url login proof sent to the service */
  authKey: string;
  /** wrap key of the vault master key; never leaves the client */
  kek: Bytes;
}

export async function deriveLoginKeys(
  password: string,
  record: KdfRecord,
  options?: KdfOptions,
): Promise<LoginKeys> {
  const { authKey, wrapKey } = await derivePasswordKeys(password, record, options);
  return { authKey: encodeB64u(authKey), kek: wrapKey };
}
