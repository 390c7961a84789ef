import { decrypt, readMessage, type PrivateKey } from 'openpgp';
import type { ImportResult, PassFile, SkipReason } from '../protocol';
import { ImportError } from '../readerKit/importError';
import { decodeText } from '../readerKit/text';
import { passEntry, passPath } from './passEntry';
import { readGpgKey } from './readGpgKey';

export interface PassKey {
  privateKey?: string;
  passphrase?: string;
}

/** Entry files: ".gpg" at the end, and no hidden folder or file (".git", ".gpg-id") on the way. */
export function isPassEntryFile(path: string): boolean {
  const parts = path.replace(/\\/g, '/').split('/');
  return /\.gpg$/i.test(path) && !parts.some((part) => part.startsWith('.'));
}

const keyMismatch = /No decryption key packets found|Session key decryption failed/i;

async function decryptFile(bytes: Uint8Array, keys: PrivateKey[]): Promise<Uint8Array> {
  const message = await readMessage({ binaryMessage: bytes });
  const { data } = await decrypt({ message, decryptionKeys: keys, format: 'binary' });
  return data;
}

function skipReason(error: unknown): SkipReason {
  const message = error instanceof Error ? error.message : String(error);
  return keyMismatch.test(message) ? 'no_key' : 'unreadable';
}

/** Reads a pass store: each chosen ".gpg" file decrypted with the private key the user gave. */
export async function importPass(files: PassFile[], { privateKey, passphrase }: PassKey) {
  if (!privateKey) throw new ImportError('needs_password', 'The GPG private key is needed');
  const keys = await readGpgKey(privateKey, passphrase);
  const result: ImportResult = { format: 'pass', items: [], skipped: [], warnings: [] };
  const entries = files.filter((file) => isPassEntryFile(file.path));
  for (const file of entries) {
    let plain: Uint8Array;
    try {
      plain = await decryptFile(file.bytes, keys);
    } catch (error) {
      result.skipped.push({ title: passPath(file.path).title, reason: skipReason(error) });
      continue;
    }
    result.items.push(passEntry(decodeText(plain), file.path));
  }
  const allOtherKey = result.skipped.every((skip) => skip.reason === 'no_key');
  if (entries.length > 0 && result.items.length === 0 && allOtherKey) {
    throw new ImportError('no_key', 'None of these entries is encrypted to that key');
  }
  return result;
}
