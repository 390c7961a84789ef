import type { ImportNote, ImportResult, WarningReason } from '../protocol';
import { wasmArgon2, type Argon2Function } from '../readerKit/argon2';
import { ImportError } from '../readerKit/importError';
import { kdbxArgon2 } from './kdbxArgon2';
import { kdbxEntry } from './kdbxEntry';
import { kdbxweb } from './kdbxweb';
import { limitedInflate, maxKdbxXml, tooLarge } from './limitedInflate';
import { withXmlParser } from './xmlParser';
import { corrupt, readKdbxXml, type KdbxXmlEntry, type KdbxXmlGroup } from './kdbxXml';

type KdbxFormat = InstanceType<typeof kdbxweb.KdbxFormat>;

export interface KdbxCredentials {
  password?: string;
  keyFile?: Uint8Array;
}

export interface KdbxOptions {
  maxXmlBytes?: number;
  argon2?: Argon2Function;
}

let argon2: Argon2Function = wasmArgon2;
let installed = false;
/** Whether the load under way is this reader's, which takes over once the payload is decrypted. */
let takingOver = false;

/**
 * The library checks the key and decrypts the payload; the reader takes over from there, so
 * the payload is unpacked once and its XML read as a stream instead of into a document.
 */
class Decrypted {
  constructor(
    readonly format: KdbxFormat,
    readonly payload: ArrayBuffer,
  ) {}
}

/** Puts the Argon2 function and the hand-over after decryption into the library, once. */
function installHooks(): void {
  if (installed) return;
  installed = true;
  kdbxweb.CryptoEngine.setArgon2Impl(kdbxArgon2((params) => argon2(params)));
  const format = kdbxweb.KdbxFormat.prototype as unknown as {
    decryptData(this: KdbxFormat, data: ArrayBuffer, key: ArrayBuffer): Promise<ArrayBuffer>;
  };
  const decrypt = format.decryptData;
  format.decryptData = async function (data, key) {
    const payload = await decrypt.call(this, data, key);
    if (takingOver) throw new Decrypted(this, payload);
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

/** Checks the key and decrypts: the library's part of the load. */
async function decrypted(
  file: ArrayBuffer,
  credentials: KdbxCredentials,
  derive: Argon2Function,
): Promise<Decrypted> {
  installHooks();
  const password = credentials.password
    ? kdbxweb.ProtectedValue.fromString(credentials.password)
    : null;
  const keyFile = credentials.keyFile?.slice();
  return serially(async () => {
    argon2 = derive;
    takingOver = true;
    try {
      // Key files may be XML: the library reads them with a document parser.
      await withXmlParser(() =>
        kdbxweb.Kdbx.load(file, new kdbxweb.Credentials(password, keyFile)),
      );
    } catch (error) {
      if (error instanceof Decrypted) return error;
      throw error;
    } finally {
      takingOver = false;
    }
    throw corrupt('no payload');
  });
}

/** The database's XML: the payload unpacked once, within `limit`, its inner header read. */
async function xmlOf({ format, payload }: Decrypted, limit: number): Promise<string> {
  const header = format.kdbx.header;
  const gzip = header.compression === kdbxweb.Consts.CompressionAlgorithm.GZip;
  if (!gzip && payload.byteLength > limit) throw tooLarge();
  const unpack = (bytes: Uint8Array) => (gzip ? limitedInflate(bytes, limit) : bytes);
  if (header.versionMajor >= 4) {
    const stream = new kdbxweb.BinaryStream(
      kdbxweb.ByteUtils.arrayToBuffer(unpack(new Uint8Array(payload))),
    );
    header.readInnerHeader(stream, format.ctx);
    return kdbxweb.ByteUtils.bytesToString(stream.readBytesToEnd());
  }
  const steps = format as unknown as { trimStartBytesV3(data: ArrayBuffer): ArrayBuffer };
  const blocks = await kdbxweb.HashedBlockTransform.decrypt(steps.trimStartBytesV3(payload));
  return kdbxweb.ByteUtils.bytesToString(unpack(new Uint8Array(blocks)));
}

/** KDBX 3 keeps a hash of its header in the XML; a header that does not match is damaged. */
async function checkHeaderHash(file: ArrayBuffer, format: KdbxFormat, hash?: ArrayBuffer) {
  if (format.kdbx.header.versionMajor >= 4 || !hash) return;
  const end = format.kdbx.header.endPos ?? 0;
  const actual = await kdbxweb.CryptoEngine.sha256(file.slice(0, end));
  if (!kdbxweb.ByteUtils.arrayBufferEquals(actual, hash)) throw corrupt('header hash mismatch');
}

async function read(bytes: Uint8Array, credentials: KdbxCredentials, options: LoadSettings) {
  const file = bytes.slice().buffer;
  const opened = await decrypted(file, credentials, options.argon2);
  const { header, binaries } = opened.format.kdbx;
  const text = await xmlOf(opened, options.maxXmlBytes);
  if (!header.protectedStreamKey || !header.crsAlgorithm) throw corrupt('bad header parameters');
  const salts = await kdbxweb.ProtectSaltGenerator.create(
    header.protectedStreamKey,
    header.crsAlgorithm,
  );
  const document = readKdbxXml(text, salts, binaries);
  await checkHeaderHash(file, opened.format, document.headerHash);
  await binaries.computeHashes();
  const hasFiles = (entry: KdbxXmlEntry) =>
    entry.files.some((file) => file === true || binaries.getByRef(file) !== undefined);
  return { document, hasFiles };
}

interface LoadSettings {
  maxXmlBytes: number;
  argon2: Argon2Function;
}

const titleOf = (entry: KdbxXmlEntry): string => {
  const title = entry.fields.get('Title');
  return typeof title === 'string' ? title : (title?.getText() ?? '');
};

/** Walks the groups depth first, a group's entries before its subgroups. */
function walk(
  { document, hasFiles }: Awaited<ReturnType<typeof read>>,
  result: ImportResult,
): void {
  const bin = document.recycleBinEnabled ? document.recycleBinUuid : undefined;
  const warnings: ImportNote<WarningReason>[] = result.warnings;
  const visit = (group: KdbxXmlGroup, path: string[], inBin: boolean) => {
    const deleted = inBin || (bin !== undefined && group.uuid === bin);
    for (const entry of group.entries) {
      if (deleted) result.skipped.push({ title: titleOf(entry), reason: 'deleted' });
      else result.items.push(kdbxEntry(entry, path, warnings, hasFiles(entry)));
    }
    for (const child of group.groups) visit(child, [...path, child.name ?? ''], deleted);
  };
  if (document.root) visit(document.root, [], false);
}

/** Reads a KeePass database (KDBX 3 or 4) opened with a password, a key file or both. */
export async function importKdbx(
  bytes: Uint8Array,
  credentials: KdbxCredentials,
  { maxXmlBytes = maxKdbxXml, argon2: derive = wasmArgon2 }: KdbxOptions = {},
): Promise<ImportResult> {
  if (!credentials.password && !credentials.keyFile) {
    throw new ImportError('needs_password', 'The database needs its password or key file');
  }
  let opened: Awaited<ReturnType<typeof read>>;
  try {
    opened = await read(bytes, credentials, { maxXmlBytes, argon2: derive });
  } catch (error) {
    throw translate(error);
  }
  const result: ImportResult = { format: 'kdbx', items: [], skipped: [], warnings: [] };
  walk(opened, result);
  return result;
}
