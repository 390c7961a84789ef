import type { ImportResult } from '../protocol';
import type { ImportEnv } from '../readerKit/importEnv';
import { ImportError } from '../readerKit/importError';
import { bitwardenDecrypt } from './bitwardenDecrypt';
import { bitwardenItems } from './bitwardenItems';
import { bitwardenKeys } from './bitwardenKeys';

type Loose = Partial<Record<string, unknown>>;

function parseJson(text: string, failure: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new ImportError('bad_file', failure);
  }
}

/** Reads a Bitwarden JSON export, plain or protected by its own password. */
export async function importBitwarden(
  text: string,
  { password }: { password?: string },
  env: Pick<ImportEnv, 'argon2'>,
): Promise<ImportResult> {
  const parsed = parseJson(text, 'Not a JSON file');
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) {
    throw new ImportError('unknown_format', 'Not a Bitwarden export');
  }
  const exported = parsed as Loose;
  if (exported.encrypted !== true) {
    if (!Array.isArray(exported.items))
      throw new ImportError('unknown_format', 'Not a Bitwarden export');
    return bitwardenItems(exported);
  }
  if (exported.passwordProtected !== true) {
    throw new ImportError(
      'account_restricted',
      'This export is locked to a Bitwarden account. Export again from Bitwarden and choose "Password protected".',
    );
  }
  if (!password) throw new ImportError('needs_password');
  const keys = await bitwardenKeys(password, exported, env.argon2);
  if ((await bitwardenDecrypt(exported.encKeyValidation_DO_NOT_EDIT, keys)) === null) {
    throw new ImportError('wrong_password');
  }
  const data = await bitwardenDecrypt(exported.data, keys);
  if (data === null) {
    throw new ImportError('bad_file', "The export's contents do not match its password check");
  }
  return bitwardenItems(parseJson(data, 'The decrypted export is not JSON'));
}
