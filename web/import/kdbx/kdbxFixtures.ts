import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'fflate';
import { concat, deflatedZeros } from '../testing/bytes';
import { wasmArgon2, type Argon2Function } from '../readerKit/argon2';
import { kdbxArgon2 } from './kdbxArgon2';
import { kdbxweb } from './kdbxweb';
import { withXmlParser } from './xmlParser';

type Kdbx = InstanceType<typeof kdbxweb.Kdbx>;
type KdbxEntry = InstanceType<typeof kdbxweb.KdbxEntry>;

export const databasePassword = 'correct horse battery';

/** Runs keepassxc-cli in `folder`, answering its prompts with `input` lines. */
function keepass(folder: string, args: string[], ...input: string[]): string {
  return execFileSync('keepassxc-cli', args, {
    cwd: folder,
    input: input.map((line) => `${line}\n`).join(''),
    stdio: ['pipe', 'pipe', 'pipe'],
  }).toString();
}

export interface KeepassFiles {
  /** Password only: entries, a group, one entry in the recycle bin, an attachment. */
  password: Uint8Array;
  /** Key file only, and both. */
  keyFileOnly: Uint8Array;
  both: Uint8Array;
  keyFile: Uint8Array;
  /** The database made from `keepassXml`. */
  imported: Uint8Array;
  /** The password database exported as CSV. */
  csv: string;
}

/** An XML export with history, protected fields and each one-time-code field layout. */
export const keepassXml = `<?xml version="1.0" encoding="utf-8" standalone="yes"?>
<KeePassFile>
  <Meta><Generator>test</Generator><DatabaseName>Imported</DatabaseName></Meta>
  <Root>
    <Group>
      <UUID>AAAAAAAAAAAAAAAAAAAAAQ==</UUID>
      <Name>Root</Name>
      <Entry>
        <UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
        <String><Key>Title</Key><Value> Bank </Value></String>
        <String><Key>UserName</Key><Value>sam</Value></String>
        <String><Key>Password</Key><Value ProtectInMemory="True">current</Value></String>
        <String><Key>URL</Key><Value> https://bank.example </Value></String>
        <String><Key>kp2a_url</Key><Value>https://m.bank.example</Value></String>
        <String><Key>URL_2</Key><Value>https://help.bank.example</Value></String>
        <String><Key>Notes</Key><Value>two
lines</Value></String>
        <String><Key>PIN</Key><Value ProtectInMemory="True">1234</Value></String>
        <String><Key>Account</Key><Value>12-34</Value></String>
        <String><Key>TOTP Seed</Key><Value>JBSW Y3DP</Value></String>
        <String><Key>TOTP Settings</Key><Value>30;S</Value></String>
        <History>
          <Entry>
            <UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
            <Times><LastModificationTime>2020-01-01T00:00:00Z</LastModificationTime></Times>
            <String><Key>Password</Key><Value>old</Value></String>
          </Entry>
          <Entry>
            <UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
            <Times><LastModificationTime>2021-01-01T00:00:00Z</LastModificationTime></Times>
            <String><Key>Password</Key><Value>old</Value></String>
          </Entry>
          <Entry>
            <UUID>AAAAAAAAAAAAAAAAAAAAAg==</UUID>
            <Times><LastModificationTime>2022-01-01T00:00:00Z</LastModificationTime></Times>
            <String><Key>Password</Key><Value>current</Value></String>
          </Entry>
        </History>
      </Entry>
      <Group>
        <UUID>AAAAAAAAAAAAAAAAAAAAAw==</UUID>
        <Name>Codes</Name>
        <Entry>
          <UUID>AAAAAAAAAAAAAAAAAAAABA==</UUID>
          <String><Key>Title</Key><Value>Plain otp</Value></String>
          <String><Key>otp</Key><Value>otpauth://totp/A?secret=AAAA&amp;issuer=X</Value></String>
          <String><Key>TOTP Seed</Key><Value>IGNORED</Value></String>
        </Entry>
        <Entry>
          <UUID>AAAAAAAAAAAAAAAAAAAABQ==</UUID>
          <String><Key>Title</Key><Value>Seed URI</Value></String>
          <String><Key>TOTP Seed</Key><Value>OTPAUTH://totp/B?secret=BBBB</Value></String>
        </Entry>
        <Entry>
          <UUID>AAAAAAAAAAAAAAAAAAAABg==</UUID>
          <String><Key>Title</Key><Value></Value></String>
          <String><Key>TimeOtp-Secret-Base32</Key><Value>CCCC DDDD</Value></String>
          <String><Key>TimeOtp-Period</Key><Value>60</Value></String>
          <String><Key>TimeOtp-Length</Key><Value>8</Value></String>
          <String><Key>TimeOtp-Algorithm</Key><Value>HMAC-SHA-256</Value></String>
        </Entry>
        <Entry>
          <UUID>AAAAAAAAAAAAAAAAAAAABw==</UUID>
          <String><Key>Title</Key><Value>Hex only</Value></String>
          <String><Key>TimeOtp-Secret-Hex</Key><Value>00ff</Value></String>
        </Entry>
      </Group>
    </Group>
  </Root>
</KeePassFile>
`;

/** Makes the KeePass test databases with keepassxc-cli in `folder`. */
export function makeKeepassFiles(folder: string): KeepassFiles {
  const pw = databasePassword;
  const read = (name: string) => new Uint8Array(readFileSync(join(folder, name)));

  keepass(folder, ['db-create', '-q', '-p', 'p.kdbx'], pw, pw);
  keepass(
    folder,
    ['add', '-q', '-u', 'sam', '--url', 'https://mail.example.com', '--notes', 'note', '-p'].concat(
      ['p.kdbx', 'Mail'],
    ),
    pw,
    'mail-secret',
  );
  keepass(folder, ['mkdir', '-q', 'p.kdbx', 'Work'], pw);
  keepass(folder, ['add', '-q', '-u', 'admin', '-p', 'p.kdbx', 'Work/Server'], pw, 'server-pw');
  keepass(folder, ['add', '-q', '-p', 'p.kdbx', 'Work/Old'], pw, 'old-pw');
  keepass(folder, ['rm', '-q', 'p.kdbx', 'Work/Old'], pw);
  writeFileSync(join(folder, 'scan.txt'), 'attached');
  keepass(folder, ['attachment-import', '-q', 'p.kdbx', 'Mail', 'scan.txt', 'scan.txt'], pw);
  const csv = keepass(folder, ['export', '-q', '-f', 'csv', 'p.kdbx'], pw);

  keepass(folder, ['db-create', '-q', '--set-key-file', 'only.key', 'k.kdbx']);
  keepass(folder, ['add', '-q', '--no-password', '-k', 'only.key', '-p', 'k.kdbx', 'Key'], 'k-pw');

  keepass(folder, ['db-create', '-q', '-p', '--set-key-file', 'both.key', 'b.kdbx'], pw, pw);
  keepass(folder, ['add', '-q', '-k', 'both.key', '-p', 'b.kdbx', 'Both'], pw, 'b-pw');

  writeFileSync(join(folder, 'in.xml'), keepassXml);
  keepass(folder, ['import', '-q', '-p', 'in.xml', 'x.kdbx'], pw, pw);

  return {
    password: read('p.kdbx'),
    keyFileOnly: read('k.kdbx'),
    both: read('b.kdbx'),
    keyFile: read('only.key'),
    imported: read('x.kdbx'),
    csv,
  };
}

export function bothKeyFile(folder: string): Uint8Array {
  return new Uint8Array(readFileSync(join(folder, 'both.key')));
}

type ReaderArgon2 = ReturnType<typeof kdbxArgon2>;

/** A stand-in derivation for databases that are never meant to open. */
export const fakeArgon2: Argon2Function = ({ hashLength }) =>
  Promise.resolve(new Uint8Array(hashLength));

/** Saves `db` with the given derivation (no limits) and an XML parser. */
export async function saveDatabase(db: Kdbx, derive: Argon2Function = wasmArgon2) {
  const engine = kdbxweb.CryptoEngine as unknown as { argon2: ReaderArgon2 };
  const original = engine.argon2;
  engine.argon2 = async (password, salt, memoryKiB, iterations, hashLength, parallelism, type) =>
    (
      await derive({
        variant: type === 0 ? 'argon2d' : 'argon2id',
        password: new Uint8Array(password),
        salt: new Uint8Array(salt),
        iterations,
        memoryKiB,
        parallelism,
        hashLength,
      })
    ).slice().buffer;
  try {
    return new Uint8Array(await withXmlParser(() => db.save()));
  } finally {
    engine.argon2 = original;
  }
}

export interface DatabaseShape {
  version: 3 | 4;
  password?: string;
  keyFile?: Uint8Array;
  /** KDBX 4 only: Argon2 settings; AES-KDF otherwise. */
  argon2?: {
    variant: 'argon2d' | 'argon2id';
    memoryKiB: number;
    iterations: number;
    lanes: number;
    version?: number;
  };
  compression?: 'gzip' | 'none';
}

/** A database made with the KeePass library, with one entry in a group. */
export async function libraryDatabase(shape: DatabaseShape, fill?: (entry: KdbxEntry) => void) {
  const password = shape.password ? kdbxweb.ProtectedValue.fromString(shape.password) : null;
  const db = await withXmlParser(async () =>
    kdbxweb.Kdbx.create(new kdbxweb.Credentials(password, shape.keyFile), 'Library'),
  );
  db.setVersion(shape.version);
  if (shape.compression === 'none')
    db.header.compression = kdbxweb.Consts.CompressionAlgorithm.None;
  const { ValueType } = kdbxweb.VarDictionary;
  if (shape.version === 4 && shape.argon2) {
    const { variant, memoryKiB, iterations, lanes, version = 0x13 } = shape.argon2;
    db.setKdf(variant === 'argon2d' ? kdbxweb.Consts.KdfId.Argon2d : kdbxweb.Consts.KdfId.Argon2id);
    const params = db.header.kdfParameters!;
    params.set('M', ValueType.UInt64, kdbxweb.Int64.from(memoryKiB * 1024));
    params.set('I', ValueType.UInt64, kdbxweb.Int64.from(iterations));
    params.set('P', ValueType.UInt32, lanes);
    params.set('V', ValueType.UInt32, version);
  } else if (shape.version === 4) {
    db.setKdf(kdbxweb.Consts.KdfId.Aes);
    db.header.kdfParameters!.set('R', ValueType.UInt64, kdbxweb.Int64.from(1000));
  } else {
    db.header.keyEncryptionRounds = 1000;
  }
  const group = db.createGroup(db.getDefaultGroup(), 'Sites');
  const entry = db.createEntry(group);
  entry.fields.set('Title', 'Library entry');
  entry.fields.set('UserName', 'lib');
  entry.fields.set('Password', kdbxweb.ProtectedValue.fromString('lib-secret'));
  fill?.(entry);
  return db;
}

/** Opens a database with the library, for saving it again in another shape. */
export async function openDatabase(
  bytes: Uint8Array,
  credentials: { password?: string; keyFile?: Uint8Array },
): Promise<Kdbx> {
  const password = credentials.password
    ? kdbxweb.ProtectedValue.fromString(credentials.password)
    : null;
  return withXmlParser(() =>
    kdbxweb.Kdbx.load(
      bytes.slice().buffer,
      new kdbxweb.Credentials(password, credentials.keyFile?.slice()),
    ),
  );
}

/** Saves `db` with a document type declaration of nested entities before its XML. */
export async function saveWithEntities(db: Kdbx): Promise<Uint8Array> {
  const xml = kdbxweb.XmlUtils as unknown as {
    serialize(doc: Document, pretty?: boolean): string;
  };
  const serialize = xml.serialize;
  const entities = ['<!ENTITY a "aaaaaaaaaa">']
    .concat(
      Array.from(
        { length: 9 },
        (_, n) => `<!ENTITY ${'b'.repeat(n + 1)} "${`&${n ? 'b'.repeat(n) : 'a'};`.repeat(10)}">`,
      ),
    )
    .join('');
  xml.serialize = (doc, pretty) =>
    serialize(doc, pretty).replace(
      '<KeePassFile>',
      `<!DOCTYPE KeePassFile [${entities}]><KeePassFile>`,
    );
  try {
    return await saveDatabase(db);
  } finally {
    xml.serialize = serialize;
  }
}

/** Saves `db` (KDBX 4) with a payload of `inflatedBytes` zeros, gzipped, instead of its XML. */
export async function saveAsBomb(db: Kdbx, inflatedBytes: number): Promise<Uint8Array> {
  const format = kdbxweb.KdbxFormat.prototype as unknown as {
    encryptData(data: ArrayBuffer, key: ArrayBuffer): Promise<ArrayBuffer>;
  };
  const encrypt = format.encryptData;
  const gzipHeader = gzipSync(new Uint8Array()).subarray(0, 10);
  const bomb = concat([gzipHeader, deflatedZeros(inflatedBytes), new Uint8Array(8)]);
  format.encryptData = function (_data, key) {
    return encrypt.call(this, bomb.slice().buffer, key);
  };
  try {
    return await saveDatabase(db);
  } finally {
    format.encryptData = encrypt;
  }
}
