import { cryptoError, resealRecoveredVmk, recoveryWordsDigest, type BoxKeyPair } from '../crypto';
import { bytesToWords } from '../kits/words';

/** The six words a member reads aloud; the same request key always gives the same words. */
export function recoveryWords(requestPublicKey: string): string[] {
  return bytesToWords(recoveryWordsDigest(requestPublicKey));
}

/** Capitals and spacing do not matter, and each word may be cut to its first four letters. */
export function wordsMatch(expected: readonly string[], typed: string): boolean {
  const words = typed
    .trim()
    .toLowerCase()
    .split(/\s+/)
    .filter((word) => word !== '');
  if (words.length !== expected.length) return false;
  return words.every((word, index) => {
    const want = expected[index]!.toLowerCase();
    return word.slice(0, 4) === want.slice(0, 4) && (word.length >= 4 || word === want);
  });
}

/**
 * The member's master key re-sealed to the request key, once the typed words
 * prove that the request key is the one on the member's device. Nothing is
 * opened before the words match: the recovery key may be given as the step
 * that opens it.
 */
export async function answerWithWords(
  sealedVmk: string,
  recovery: BoxKeyPair | (() => Promise<BoxKeyPair>),
  requestPublicKey: string,
  typed: string,
): Promise<string> {
  if (!wordsMatch(recoveryWords(requestPublicKey), typed))
    throw cryptoError('recoveryCodeMismatch');
  const keyPair = typeof recovery === 'function' ? await recovery() : recovery;
  return resealRecoveredVmk(sealedVmk, keyPair, requestPublicKey);
}
