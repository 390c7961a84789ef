import { describe, expect, it, vi } from 'vitest';
import { wasmArgon2, type Argon2Function } from '../readerKit/argon2';
import { safeRunImport } from '../worker/runImport';
import { sameBytes } from './bitwardenDecrypt';
import { plainBitwardenExport as plain } from './bitwardenFixtures';
import { importBitwarden } from './importBitwarden';
import { protectedExport } from './testing';

const env = { argon2: wasmArgon2 };

describe('importBitwarden, plain', () => {
  it('maps every item type', async () => {
    const result = await importBitwarden(JSON.stringify(plain), {}, env);
    expect(result.format).toBe('bitwarden');
    const [login, note, card, yearOnly, noDate, identity, nobody, ssh] = result.items;
    expect(login).toMatchObject({
      path: ['Work', 'Mail'],
      value: {
        type: 'login',
        title: 'Mail',
        favourite: true,
        totp: 'otpauth://totp/m',
        fields: { username: 'ann', password: 'pw', notes: 'n' },
        uris: [
          { uri: 'https://mail.example', match: 'domain' },
          { uri: 'https://a.example', match: 'host' },
          { uri: '^x', match: 'regex' },
          { uri: 'https://never.example', match: 'never' },
          { uri: 'https://odd.example', match: 'domain' },
        ],
        custom: [
          { name: 'PIN', value: '12', hidden: true },
          { name: 'Plain', value: 'v', hidden: false },
        ],
        history: [{ password: 'old', changedAt: '2023-01-01T00:00:00.000Z' }],
      },
    });
    expect(note).toMatchObject({
      path: ['Team', 'Shared'],
      value: { type: 'note', fields: { notes: 'text' } },
    });
    expect(card!.value).toMatchObject({
      type: 'card',
      fields: { holder: 'Ann', number: '4111', expiry: '03/31', cvv: '123' },
      custom: [
        { name: 'Brand', value: 'Visa' },
        { name: 'Own', value: 'x' },
      ],
    });
    expect(yearOnly!.value.fields.expiry).toBe('00/31');
    expect(noDate!.value.fields).toEqual({});
    expect(identity!.value).toMatchObject({
      type: 'identity',
      fields: { person: 'Dr Ann Lee', document: "Driver's licence", number: 'L1' },
      custom: [
        { name: 'Email', value: 'ann@x' },
        { name: 'Address', value: '1 Road, Town, NZ' },
        { name: 'Username', value: 'annl' },
      ],
    });
    expect(nobody!.value.fields).toEqual({});
    expect(ssh!.value).toMatchObject({
      type: 'note',
      custom: [
        { name: 'Private key', value: 'PRIV', hidden: true },
        { name: 'Public key', value: 'PUB', hidden: false },
        { name: 'Fingerprint', value: 'FP', hidden: false },
      ],
    });
    expect(result.skipped).toEqual([
      { title: 'Binned', reason: 'deleted' },
      { title: 'Future', reason: 'unsupported_type' },
    ]);
  });

  it.each([
    ['not JSON', '{ items: [', 'bad_file'],
    ['an array', '[]', 'unknown_format'],
    ['an object without items', '{"folders": []}', 'unknown_format'],
    ['an account-locked export', '{"encrypted": true, "data": "2.x|y|z"}', 'account_restricted'],
    [
      'a protected export without a password',
      '{"encrypted": true, "passwordProtected": true}',
      'needs_password',
    ],
  ])('refuses %s', async (_, text, code) => {
    await expect(importBitwarden(text, {}, env)).rejects.toMatchObject({
      name: 'ImportError',
      code,
    });
  });
});

describe('importBitwarden, password-protected', () => {
  const contents = { encrypted: false, items: [{ type: 2, name: 'Secret note', notes: 'hidden' }] };

  it('opens a PBKDF2 export with the right password only', async () => {
    const exported = JSON.stringify(await protectedExport(contents, 'correct horse'));
    const result = await importBitwarden(exported, { password: 'correct horse' }, env);
    expect(result.items.map((item) => item.value.title)).toEqual(['Secret note']);
    await expect(importBitwarden(exported, { password: 'wrong' }, env)).rejects.toMatchObject({
      code: 'wrong_password',
    });
  });

  it('opens an Argon2id export', async () => {
    const kdf = { kdfType: 1, kdfIterations: 2, kdfMemory: 16, kdfParallelism: 2 } as const;
    const exported = JSON.stringify(await protectedExport(contents, 'pw', kdf));
    const result = await importBitwarden(exported, { password: 'pw' }, env);
    expect(result.items).toHaveLength(1);
  });

  it('never decrypts the contents with a wrong password', async () => {
    const decrypt = vi.spyOn(crypto.subtle, 'decrypt');
    const exported = JSON.stringify(await protectedExport(contents, 'right'));
    await expect(importBitwarden(exported, { password: 'wrong' }, env)).rejects.toMatchObject({
      code: 'wrong_password',
    });
    expect(decrypt).not.toHaveBeenCalled();
    decrypt.mockRestore();
  });

  it('refuses tampered contents', async () => {
    const exported = await protectedExport(contents, 'pw');
    const [iv, ciphertext, mac] = (exported.data as string).slice(2).split('|') as [
      string,
      string,
      string,
    ];
    const bytes = Buffer.from(ciphertext, 'base64');
    bytes[0]! ^= 1;
    const tampered = { ...exported, data: `2.${iv}|${bytes.toString('base64')}|${mac}` };
    await expect(
      importBitwarden(JSON.stringify(tampered), { password: 'pw' }, env),
    ).rejects.toMatchObject({
      code: 'bad_file',
    });
    for (const data of ['not a value', '2.a|b', '2.@@|AA==|AA==', 42]) {
      await expect(
        importBitwarden(JSON.stringify({ ...exported, data }), { password: 'pw' }, env),
      ).rejects.toMatchObject({ code: 'bad_file' });
    }
  });

  it.each([
    ['PBKDF2 below its floor', { kdfType: 0, kdfIterations: 4999 }],
    ['PBKDF2 above its ceiling', { kdfType: 0, kdfIterations: 2_000_001 }],
    ['PBKDF2 with fractional rounds', { kdfType: 0, kdfIterations: 5000.5 }],
    ['Argon2 with 1,025 MiB', { kdfType: 1, kdfIterations: 3, kdfMemory: 1025, kdfParallelism: 4 }],
    ['Argon2 with 11 passes', { kdfType: 1, kdfIterations: 11, kdfMemory: 64, kdfParallelism: 4 }],
    ['Argon2 with 17 lanes', { kdfType: 1, kdfIterations: 3, kdfMemory: 64, kdfParallelism: 17 }],
    ['Argon2 without memory', { kdfType: 1, kdfIterations: 3, kdfParallelism: 4 }],
    ['an unknown derivation', { kdfType: 2, kdfIterations: 3 }],
  ])('refuses %s before deriving', async (_, kdf) => {
    const exported = await protectedExport(contents, 'pw');
    const argon2 = vi.fn<Argon2Function>();
    const deriveBits = vi.spyOn(crypto.subtle, 'deriveBits');
    const text = JSON.stringify({
      ...exported,
      kdfMemory: undefined,
      kdfParallelism: undefined,
      ...kdf,
    });
    await expect(importBitwarden(text, { password: 'pw' }, { argon2 })).rejects.toMatchObject({
      code: 'unsupported',
    });
    expect(argon2).not.toHaveBeenCalled();
    expect(deriveBits).not.toHaveBeenCalled();
    deriveBits.mockRestore();
  });
});

describe('sameBytes', () => {
  it.each([
    [[1, 2, 3], [1, 2, 3], true],
    [[1, 2, 3], [1, 2, 4], false],
    [[1, 2, 3], [1, 2], false],
    [[], [], true],
  ])('compares %j and %j', (a, b, same) =>
    expect(sameBytes(new Uint8Array(a), new Uint8Array(b))).toBe(same),
  );
});

describe('the worker reading a protected export', () => {
  it('asks for the password, then opens it', async () => {
    const bytes = new TextEncoder().encode(
      JSON.stringify(await protectedExport({ items: [{ type: 2, name: 'N' }] }, 'pw')),
    );
    expect(await safeRunImport({ name: 'bitwarden_export.json', bytes })).toEqual({
      ok: false,
      code: 'needs_password',
    });
    expect(
      await safeRunImport({ name: 'bitwarden_export.json', bytes, password: 'pw' }),
    ).toMatchObject({
      ok: true,
      result: { format: 'bitwarden', items: [{ value: { title: 'N' } }] },
    });
  });
});
