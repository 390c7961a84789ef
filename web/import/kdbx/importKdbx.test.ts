import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { importCsv } from '../csv/importCsv';
import { tempFolder, toolsMissing } from '../testing/tools';
import { wasmArgon2 } from '../readerKit/argon2';
import type { ImportResult } from '../protocol';
import { ImportError } from '../readerKit/importError';
import { safeRunImport } from '../worker/runImport';
import { importKdbx, type KdbxCredentials, type KdbxOptions } from './importKdbx';
import {
  bothKeyFile,
  databasePassword,
  fakeArgon2,
  libraryDatabase,
  makeKeepassFiles,
  openDatabase,
  saveAsBomb,
  saveDatabase,
  saveWithEntities,
  type KeepassFiles,
} from './kdbxFixtures';
import { kdbxByDocument } from './kdbxReference';
import { kdbxweb } from './kdbxweb';
import { maxKdbxXml } from './limitedInflate';

async function failure(
  bytes: Uint8Array,
  credentials: KdbxCredentials,
  options?: KdbxOptions,
): Promise<{ code: string; message: string }> {
  try {
    await importKdbx(bytes, credentials, options);
  } catch (error) {
    expect(error).toBeInstanceOf(ImportError);
    const { code, message } = error as ImportError;
    return { code, message };
  }
  throw new Error('expected a failure');
}

const titles = (result: ImportResult) =>
  result.items.map((entry) => [entry.path.join('/'), entry.value.title]);

describe.skipIf(toolsMissing('keepassxc-cli'))('importKdbx on keepassxc-cli databases', () => {
  const folder = tempFolder('kdbx-');
  let files: KeepassFiles;
  beforeAll(() => {
    files = makeKeepassFiles(folder.path);
  });
  afterAll(folder.remove);

  it('reads entries and groups, skips the recycle bin and warns about attachments', async () => {
    const result = await importKdbx(files.password, { password: databasePassword });
    expect(result.format).toBe('kdbx');
    expect(titles(result)).toEqual([
      ['', 'Mail'],
      ['Work', 'Server'],
    ]);
    expect(result.skipped).toEqual([{ title: 'Old', reason: 'deleted' }]);
    expect(result.warnings).toEqual([{ title: 'Mail', reason: 'attachment_not_imported' }]);
    expect(result.items[0]!.value).toMatchObject({
      type: 'login',
      fields: { username: 'sam', password: 'mail-secret', notes: 'note' },
      uris: [{ uri: 'https://mail.example.com', match: 'domain' }],
      custom: [],
    });
  });

  it.each([
    ['a wrong password', { password: 'wrong' }, 'wrong_password'],
    ['nothing', {}, 'needs_password'],
  ])('answers %s with %s', async (_, credentials: KdbxCredentials, code) => {
    expect((await failure(files.password, credentials)).code).toBe(code);
  });

  it('opens with a key file alone, and with password and key file together', async () => {
    const keyOnly = await importKdbx(files.keyFileOnly, { keyFile: files.keyFile });
    expect(keyOnly.items[0]!.value.fields).toMatchObject({ password: 'k-pw' });
    const both = await importKdbx(files.both, {
      password: databasePassword,
      keyFile: bothKeyFile(folder.path),
    });
    expect(both.items[0]!.value).toMatchObject({ title: 'Both', fields: { password: 'b-pw' } });
  });

  it.each([
    ['the password without its key file', () => ({ password: databasePassword })],
    ['the key file without its password', () => ({ keyFile: bothKeyFile(folder.path) })],
    ['another key file', () => ({ password: databasePassword, keyFile: files.keyFile })],
  ])('refuses %s as a wrong password', async (_, credentials) => {
    expect((await failure(files.both, credentials())).code).toBe('wrong_password');
  });

  it('maps an imported XML: trimmed fields, extra URLs, sorted custom fields, history', async () => {
    const result = await importKdbx(files.imported, { password: databasePassword });
    const bank = result.items.find((entry) => entry.value.title === 'Bank')!;
    expect(bank.path).toEqual([]);
    expect(bank.value).toMatchObject({
      fields: { username: 'sam', password: 'current', notes: 'two\nlines' },
      uris: [
        { uri: 'https://bank.example' },
        { uri: 'https://help.bank.example' },
        { uri: 'https://m.bank.example' },
      ],
      totp: 'otpauth://totp/Bank?secret=JBSWY3DP&period=30',
      history: [{ password: 'old', changedAt: '2021-01-01T00:00:00.000Z' }],
    });
    expect(bank.value.custom).toEqual([
      { name: 'Account', value: '12-34', hidden: false },
      { name: 'PIN', value: '1234', hidden: true },
      { name: 'URL_2', value: 'https://help.bank.example', hidden: false },
      { name: 'kp2a_url', value: 'https://m.bank.example', hidden: false },
    ]);
  });

  it('reads each one-time-code layout', async () => {
    const result = await importKdbx(files.imported, { password: databasePassword });
    const codes = result.items
      .filter((entry) => entry.path[0] === 'Codes')
      .map((entry) => [entry.value.title, entry.value.totp]);
    expect(codes).toEqual([
      ['Plain otp', 'otpauth://totp/A?secret=AAAA&issuer=X'],
      ['Seed URI', 'OTPAUTH://totp/B?secret=BBBB'],
      ['Untitled', 'otpauth://totp/KeePass?secret=CCCCDDDD&period=60&digits=8&algorithm=SHA256'],
      ['Hex only', undefined],
    ]);
  });

  const opening = (): [string, Uint8Array, KdbxCredentials][] => [
    ['password', files.password, { password: databasePassword }],
    ['key file', files.keyFileOnly, { keyFile: files.keyFile }],
    [
      'password and key file',
      files.both,
      { password: databasePassword, keyFile: bothKeyFile(folder.path) },
    ],
    ['imported XML', files.imported, { password: databasePassword }],
  ];

  it('reads each database entry for entry, byte for byte, as its whole document gives it', async () => {
    for (const [name, bytes, credentials] of opening()) {
      const streamed = await importKdbx(bytes, credentials);
      const whole = await kdbxByDocument(bytes, credentials);
      expect(streamed.items.length + streamed.skipped.length, name).toBeGreaterThan(0);
      expect(JSON.stringify(streamed), name).toBe(JSON.stringify(whole));
    }
  });

  it('refuses the same database saved with nested entities, or as a bomb', async () => {
    const db = await openDatabase(files.password, { password: databasePassword });
    const entities = await saveWithEntities(db);
    expect(await failure(entities, { password: databasePassword })).toEqual({
      code: 'bad_file',
      message: 'The database is damaged',
    });
    const bomb = await saveAsBomb(db, 8 * 1024 * 1024);
    expect(
      await failure(bomb, { password: databasePassword }, { maxXmlBytes: 4 * 1024 * 1024 }),
    ).toEqual({
      code: 'bad_file',
      message: 'The database would unpack to more than this device can hold',
    });
    expect((await failure(bomb, { password: 'wrong' })).code).toBe('wrong_password');
  });

  it('exports a CSV that the CSV reader takes as KeePassXC, its recycle bin skipped', () => {
    const result = importCsv(files.csv);
    expect(result.format).toBe('csv:keepassxc');
    expect(titles(result)).toEqual([
      ['', 'Mail'],
      ['Work', 'Server'],
    ]);
    expect(result.skipped).toEqual([{ title: 'Old', reason: 'deleted' }]);
    expect(result.items[0]!.value.fields).toMatchObject({
      username: 'sam',
      password: 'mail-secret',
    });
  });
});

describe('importKdbx on databases made with the KeePass library', () => {
  const cheapArgon2 = { memoryKiB: 1024, iterations: 1, lanes: 1 };

  it.each([
    ['KDBX 3 with a password', { version: 3 as const, password: 'pw' }],
    ['KDBX 4 with AES-KDF', { version: 4 as const, password: 'pw' }],
    [
      'KDBX 4 with Argon2id',
      {
        version: 4 as const,
        password: 'pw',
        argon2: { variant: 'argon2id' as const, ...cheapArgon2 },
      },
    ],
    [
      'KDBX 4 with Argon2d and no compression',
      {
        version: 4 as const,
        password: 'pw',
        compression: 'none' as const,
        argon2: { variant: 'argon2d' as const, ...cheapArgon2 },
      },
    ],
  ])('reads %s', async (_, shape) => {
    const bytes = await saveDatabase(await libraryDatabase(shape));
    const result = await importKdbx(bytes, { password: 'pw' });
    expect(JSON.stringify(result)).toBe(
      JSON.stringify(await kdbxByDocument(bytes, { password: 'pw' })),
    );
    expect(titles(result)).toEqual([['Sites', 'Library entry']]);
    expect(result.items[0]!.value.fields.password).toBe('lib-secret');
    expect((await failure(bytes, { password: 'other' })).code).toBe('wrong_password');
  });

  it('is what the worker uses for a KeePass file, with its Argon2', async () => {
    const argon2 = { variant: 'argon2id' as const, ...cheapArgon2 };
    const bytes = await saveDatabase(await libraryDatabase({ version: 4, password: 'pw', argon2 }));
    const derive = vi.fn(wasmArgon2);
    const answer = await safeRunImport({ name: 'x', bytes, password: 'pw' }, { argon2: derive });
    expect(answer.ok && answer.result.format).toBe('kdbx');
    expect(derive).toHaveBeenCalledTimes(1);
    expect(await safeRunImport({ name: 'x', bytes })).toEqual({
      ok: false,
      code: 'needs_password',
    });
  });

  it('reads KDBX 3 with a key file', async () => {
    const keyFile = await kdbxweb.Credentials.createRandomKeyFile(2);
    const bytes = await saveDatabase(await libraryDatabase({ version: 3, keyFile }));
    expect((await importKdbx(bytes, { keyFile })).items).toHaveLength(1);
  });

  it('keeps the ten newest distinct old passwords', async () => {
    const db = await libraryDatabase({ version: 4, password: 'pw' }, (entry) => {
      for (let n = 1; n <= 12; n++) {
        entry.fields.set('Password', kdbxweb.ProtectedValue.fromString(`old-${n}`));
        entry.times.lastModTime = new Date(Date.UTC(2020, 0, n));
        entry.pushHistory();
      }
      entry.fields.set('Password', kdbxweb.ProtectedValue.fromString('lib-secret'));
    });
    const result = await importKdbx(await saveDatabase(db), { password: 'pw' });
    const history = result.items[0]!.value.history;
    expect(history.map((old) => old.password)).toEqual(
      [12, 11, 10, 9, 8, 7, 6, 5, 4, 3].map((n) => `old-${n}`),
    );
    expect(history[0]!.changedAt).toBe('2020-01-12T00:00:00.000Z');
  });

  it.each([
    ['2 GiB of memory', { memoryKiB: 2 * 1024 * 1024, iterations: 1, lanes: 1 }],
    ['101 passes', { memoryKiB: 1024, iterations: 101, lanes: 1 }],
    ['17 lanes', { memoryKiB: 1024 * 17, iterations: 1, lanes: 17 }],
  ])('answers unsupported for %s, before deriving anything', async (_, argon2) => {
    const db = await libraryDatabase({
      version: 4,
      password: 'pw',
      argon2: { variant: 'argon2id', ...argon2 },
    });
    const bytes = await saveDatabase(db, fakeArgon2);
    const derive = vi.fn(fakeArgon2);
    expect(await failure(bytes, { password: 'pw' }, { argon2: derive })).toEqual({
      code: 'unsupported',
      message: 'The database asks for more memory or time than this device can give',
    });
    expect(derive).not.toHaveBeenCalled();
  });

  it('answers unsupported, not wrong_password, for Argon2 version 1.0', async () => {
    const db = await libraryDatabase({
      version: 4,
      password: 'pw',
      argon2: { variant: 'argon2d', ...cheapArgon2, version: 0x10 },
    });
    const bytes = await saveDatabase(db, fakeArgon2);
    expect((await failure(bytes, { password: 'pw' })).code).toBe('unsupported');
  });

  it('refuses XML that would unpack past the limit', async () => {
    const db = await libraryDatabase({ version: 4, password: 'pw' }, (entry) => {
      entry.fields.set('Notes', 'x'.repeat(200_000));
    });
    const bytes = await saveDatabase(db);
    const tooLarge = {
      code: 'bad_file',
      message: 'The database would unpack to more than this device can hold',
    };
    expect(await failure(bytes, { password: 'pw' }, { maxXmlBytes: 100_000 })).toEqual(tooLarge);
    expect(
      (await importKdbx(bytes, { password: 'pw' }, { maxXmlBytes: 400_000 })).items,
    ).toHaveLength(1);
    const v3 = await saveDatabase(
      await libraryDatabase({ version: 3, password: 'pw' }, (entry) => {
        entry.fields.set('Notes', 'x'.repeat(200_000));
      }),
    );
    expect(await failure(v3, { password: 'pw' }, { maxXmlBytes: 100_000 })).toEqual(tooLarge);
  });

  it('stops a payload that inflates past 256 MiB, quickly', async () => {
    const db = await libraryDatabase({ version: 4, password: 'pw' });
    const bytes = await saveAsBomb(db, maxKdbxXml + 1024 * 1024);
    expect(await failure(bytes, { password: 'pw' })).toEqual({
      code: 'bad_file',
      message: 'The database would unpack to more than this device can hold',
    });
  });

  it('refuses XML with nested entities', async () => {
    const bytes = await saveWithEntities(await libraryDatabase({ version: 4, password: 'pw' }));
    expect(await failure(bytes, { password: 'pw' })).toEqual({
      code: 'bad_file',
      message: 'The database is damaged',
    });
  });

  it.each([
    [
      'a KeePass 1 database',
      Uint8Array.of(0x03, 0xd9, 0xa2, 0x9a, 0x65, 0xfb, 0x4b, 0xb5, 1, 2, 3, 4),
      'unknown_format',
      'Not a KeePass database',
    ],
    [
      'a cut-off header',
      Uint8Array.of(0x03, 0xd9, 0xa2, 0x9a, 0x67, 0xfb, 0x4b, 0xb5, 1, 0, 4, 0, 2),
      'bad_file',
      'The database is damaged',
    ],
    [
      'version 5',
      Uint8Array.of(0x03, 0xd9, 0xa2, 0x9a, 0x67, 0xfb, 0x4b, 0xb5, 0, 0, 5, 0),
      'unsupported',
      'This database uses something that cannot be opened here (InvalidVersion)',
    ],
  ])('answers %s', async (_, bytes, code, message) => {
    expect(await failure(bytes, { password: 'pw' })).toEqual({ code, message });
  });
});
