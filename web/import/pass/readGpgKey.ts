import { decryptKey, readPrivateKeys, type PrivateKey } from 'openpgp';
import { ImportError } from '../readerKit/importError';

const armoredBlock =
  /-----BEGIN PGP PRIVATE KEY BLOCK-----[\s\S]*?-----END PGP PRIVATE KEY BLOCK-----/g;

const notAKey = () => new ImportError('bad_file', 'That is not an armored GPG private key');

/** Every private key of an armored text, decrypted with `passphrase` where it needs one. */
export async function readGpgKey(armored: string, passphrase?: string): Promise<PrivateKey[]> {
  const blocks = armored.match(armoredBlock) ?? [];
  if (blocks.length === 0) throw notAKey();
  const keys: PrivateKey[] = [];
  for (const block of blocks) {
    try {
      keys.push(...(await readPrivateKeys({ armoredKeys: block })));
    } catch {
      throw notAKey();
    }
  }
  const usable: PrivateKey[] = [];
  for (const key of keys) {
    if (key.isDecrypted()) {
      usable.push(key);
      continue;
    }
    if (!passphrase) throw new ImportError('needs_password', 'The GPG key needs its passphrase');
    try {
      usable.push(await decryptKey({ privateKey: key, passphrase }));
    } catch {
      throw new ImportError('wrong_password', 'The passphrase does not open the GPG key');
    }
  }
  return usable;
}
