import { createHash } from 'node:crypto';
import { kdbxweb } from './kdbxweb';

type AesKdf = (
  key: ArrayBuffer | Uint8Array,
  seed: ArrayBuffer | Uint8Array,
  rounds: number,
) => Promise<Uint8Array>;

/**
 * Swaps the reader's AES key transformation for one hash, so that fuzz cases whose round
 * count was mutated into the billions cost nothing. Returns the way back.
 */
export function useCheapAesKdf(): () => void {
  const engine = kdbxweb.KeyEncryptorAes as unknown as { encrypt: AesKdf };
  const original = engine.encrypt;
  engine.encrypt = (key, seed) =>
    Promise.resolve(
      new Uint8Array(
        createHash('sha256').update(new Uint8Array(key)).update(new Uint8Array(seed)).digest(),
      ),
    );
  return () => {
    engine.encrypt = original;
  };
}
