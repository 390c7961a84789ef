import { randomBytes } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const KEY_BYTES = 32;

/**
 * The service's own secret key, kept in "<database>.key" beside a database
 * file (created readable by the owner only) and random for an in-memory one.
 * It seals stored second-factor secrets and keys the answers for unknown e-mails.
 */
export function loadServiceKey(databasePath: string): Buffer {
  if (databasePath === ':memory:') return randomBytes(KEY_BYTES);
  const path = `${databasePath}.key`;
  try {
    writeFileSync(path, randomBytes(KEY_BYTES), { flag: 'wx', mode: 0o600 });
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code !== 'EEXIST') throw error;
  }
  const key = readFileSync(path);
  if (key.length !== KEY_BYTES) throw new Error(`${path} is not a service key`);
  return key;
}
