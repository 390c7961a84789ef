import { safetyDigest } from '../crypto';
import { bytesToWords } from '../kits';
import type { Person, SharingSession } from './types';

/** 12 words that both people get alike from their two public keys (base64url). */
export async function safetyCode(first: string, second: string): Promise<string[]> {
  return bytesToWords(await safetyDigest(first, second));
}

export function safetyCodeWith(session: SharingSession, person: Person): Promise<string[]> {
  return safetyCode(session.me.record.publicKey, person.publicKey);
}
