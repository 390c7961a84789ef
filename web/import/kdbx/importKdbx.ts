import type { ImportNote, ImportResult, WarningReason } from '../protocol';
import { wasmArgon2, type Argon2Function } from '../readerKit/argon2';
import { ImportError } from '../readerKit/importError';
import { kdbxArgon2 } from './kdbxArgon2';
import { kdbxEntry } from './kdbxEntry';
import { kdbxweb } from './kdbxweb';
import { limitedInflate, maxKdbxXml } from './limitedInflate';
import { withXmlParser } from './xmlParser';

type Kdbx = InstanceType<typeof kdbxweb.Kdbx>;
type KdbxGroup = InstanceType<typeof kdbxweb.KdbxGroup>;

export interface KdbxCredentials {
  password?: string;
  keyFile?: Uint8Array;
}

export interface KdbxOptions {
  maxXmlBytes?: number;
  argon2?: Argon2Function;
}

/** What the hooks installed in the reader use for the load under way. */
interface LoadSettings {
  maxXmlBytes: number;
  argon2: Argon2Function;
}

let current: LoadSettings = { maxXmlBytes: maxKdbxXml, argon2: wasmArgon2 };
let installed = false;

/** Puts the Argon2 function and the inflation guard into the reader, once for the worker's life. */
function installHooks(): void {
  if (installed) return;
  installed = true;
  const derive = kdbxArgon2((params) => current.argon2(params));
  kdbxweb.CryptoEngine.setArgon2Impl(derive);
  const format = kdbxweb.KdbxFormat.prototype as unknown as {
    decryptData(this: { kdbx: Kdbx }, data: ArrayBuffer, key: ArrayBuffer): Promise<ArrayBuffer>;
  };
  const decrypt = format.decryptData;
  format.decryptData = async function (data, key) {
    const payload = await decrypt.call(this, data, key);
    await limitedInflate(this.kdbx.header, payload, current.maxXmlBytes);
    return payload;
  };
}

/** Loads run one at a time, so the hooks always see the settings of the load under way. */
let queue: Promise<unknown> = Promise.resolve();

function serially<T>(work: () => Promise<T>): Promise<T> {
  const run = queue.then(work, work);
  queue = run.catch(() => undefined);
  return run;
}

function translate(error: unknown): ImportError {
  if (error instanceof ImportError) return error;
  if (error instanceof kdbxweb.KdbxError) {
    const codes = kdbxweb.Consts.ErrorCodes;
    switch (error.code) {
      case codes.InvalidKey:
        return new ImportError('wrong_password', 'The password or key file is wrong');
      case codes.Unsupported:
      case codes.InvalidVersion: {
        const reason = error.message.replace(/^Error\s+\S+?(?::\s*|$)/, '') || error.code;
        return new ImportError(
          'unsupported',
          `This database uses something that cannot be opened here (${reason})`,
        );
      }
      case codes.BadSignature:
        return new ImportError('unknown_format', 'Not a KeePass database');
    }
  }
  return new ImportError('bad_file', 'The database is damaged');
}

async function load(bytes: Uint8Array, credentials: KdbxCredentials, settings: LoadSettings) {
  installHooks();
  const password = credentials.password
    ? kdbxweb.ProtectedValue.fromString(credentials.password)
    : null;
  const keyFile = credentials.keyFile?.slice();
  const data = bytes.slice().buffer;
  return serially(() => {
    current = settings;
    return withXmlParser(() => kdbxweb.Kdbx.load(data, new kdbxweb.Credentials(password, keyFile)));
  });
}

/** Walks the groups depth first, a group's entries before its subgroups. */
function walk(db: Kdbx, root: KdbxGroup, result: ImportResult): void {
  const bin = db.meta.recycleBinEnabled ? db.meta.recycleBinUuid : undefined;
  const warnings: ImportNote<WarningReason>[] = result.warnings;
  const visit = (group: KdbxGroup, path: string[], inBin: boolean) => {
    const deleted = inBin || (bin !== undefined && group.uuid.equals(bin));
    for (const entry of group.entries) {
      if (deleted) {
        const title = entry.fields.get('Title');
        result.skipped.push({
          title: typeof title === 'string' ? title : (title?.getText() ?? ''),
          reason: 'deleted',
        });
      } else {
        result.items.push(kdbxEntry(entry, path, warnings));
      }
    }
    for (const child of group.groups) visit(child, [...path, child.name ?? ''], deleted);
  };
  visit(root, [], false);
}

/** Reads a KeePass database (KDBX 3 or 4) opened with a password, a key file or both. */
export async function importKdbx(
  bytes: Uint8Array,
  credentials: KdbxCredentials,
  { maxXmlBytes = maxKdbxXml, argon2 = wasmArgon2 }: KdbxOptions = {},
): Promise<ImportResult> {
  if (!credentials.password && !credentials.keyFile) {
    throw new ImportError('needs_password', 'The database needs its password or key file');
  }
  let db: Kdbx;
  try {
    db = await load(bytes, credentials, { maxXmlBytes, argon2 });
  } catch (error) {
    throw translate(error);
  }
  const result: ImportResult = { format: 'kdbx', items: [], skipped: [], warnings: [] };
  const root = db.groups[0];
  if (root) walk(db, root, result);
  return result;
}
