import type { Bytes } from './encoding';
import { sodium } from './sodium';

/** One Argon2id 1.3 derivation of 64 bytes: the password's bytes and the record's cost. */
export interface Argon2Job {
  password: Bytes;
  salt: Bytes;
  opslimit: number;
  memlimit: number;
}

/** What a derivation worker answers. */
export type Argon2Answer = { hash: Bytes } | { error: string };

/** The derivation in this thread's libsodium. */
export async function argon2idHere({
  password,
  salt,
  opslimit,
  memlimit,
}: Argon2Job): Promise<Bytes> {
  const s = await sodium();
  return s.crypto_pwhash(64, password, salt, opslimit, memlimit, s.crypto_pwhash_ALG_ARGON2ID13);
}
