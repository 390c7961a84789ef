import type { Argon2Function } from '../readerKit/argon2';
import { ImportError } from '../readerKit/importError';

/** The key settings Bitwarden itself allows; anything outside them is refused before deriving. */
export const bitwardenKdfLimits = {
  pbkdf2Iterations: [5_000, 2_000_000],
  argon2Iterations: [1, 10],
  argon2MemoryMiB: [16, 1_024],
  argon2Parallelism: [1, 16],
} as const;

export interface BitwardenKeys {
  encKey: CryptoKey;
  macKey: CryptoKey;
}

export interface BitwardenKdf {
  salt?: unknown;
  kdfType?: unknown;
  kdfIterations?: unknown;
  kdfMemory?: unknown;
  kdfParallelism?: unknown;
}

const utf8 = new TextEncoder();

function within(value: unknown, [low, high]: readonly [number, number]): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value < low || value > high) {
    throw new ImportError(
      'unsupported',
      "The export asks for key settings outside Bitwarden's own limits",
    );
  }
  return value;
}

async function pbkdf2(
  password: Uint8Array,
  salt: Uint8Array,
  iterations: number,
): Promise<Uint8Array> {
  const base = await crypto.subtle.importKey('raw', password as BufferSource, 'PBKDF2', false, [
    'deriveBits',
  ]);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: salt as BufferSource, iterations },
    base,
    256,
  );
  return new Uint8Array(bits);
}

export const hmacKey = (raw: Uint8Array, usages: KeyUsage[] = ['sign']) =>
  crypto.subtle.importKey(
    'raw',
    raw as BufferSource,
    { name: 'HMAC', hash: 'SHA-256' },
    false,
    usages,
  );

/** HKDF-Expand with SHA-256 for one block: HMAC(prk, info ‖ 0x01). */
async function hkdfExpand(prk: Uint8Array, info: string): Promise<Uint8Array> {
  const key = await hmacKey(prk);
  const message = new Uint8Array([...utf8.encode(info), 1]);
  return new Uint8Array(await crypto.subtle.sign('HMAC', key, message));
}

/** The master key of the export's password, by the export's own key settings. */
async function masterKey(
  password: string,
  kdf: BitwardenKdf,
  argon2: Argon2Function,
): Promise<Uint8Array> {
  const secret = utf8.encode(password);
  const salt = utf8.encode(typeof kdf.salt === 'string' ? kdf.salt : '');
  if (kdf.kdfType === 0) {
    return pbkdf2(secret, salt, within(kdf.kdfIterations, bitwardenKdfLimits.pbkdf2Iterations));
  }
  if (kdf.kdfType === 1) {
    const iterations = within(kdf.kdfIterations, bitwardenKdfLimits.argon2Iterations);
    const memoryMiB = within(kdf.kdfMemory, bitwardenKdfLimits.argon2MemoryMiB);
    const parallelism = within(kdf.kdfParallelism, bitwardenKdfLimits.argon2Parallelism);
    return argon2({
      variant: 'argon2id',
      password: secret,
      salt: new Uint8Array(await crypto.subtle.digest('SHA-256', salt)),
      iterations,
      memoryKiB: memoryMiB * 1024,
      parallelism,
      hashLength: 32,
    });
  }
  throw new ImportError('unsupported', 'Unknown key derivation in the export');
}

/** The encryption and MAC keys of a password-protected export. */
export async function bitwardenKeys(
  password: string,
  kdf: BitwardenKdf,
  argon2: Argon2Function,
): Promise<BitwardenKeys> {
  const master = await masterKey(password, kdf, argon2);
  const [enc, mac] = await Promise.all([hkdfExpand(master, 'enc'), hkdfExpand(master, 'mac')]);
  return {
    encKey: await crypto.subtle.importKey('raw', enc as BufferSource, 'AES-CBC', false, [
      'decrypt',
    ]),
    macKey: await hmacKey(mac),
  };
}
