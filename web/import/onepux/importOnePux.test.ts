import { strToU8, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { deflatedZeros } from '../testing/bytes';
import { ImportError } from '../readerKit/importError';
import { safeRunImport } from '../worker/runImport';
import { importOnePux, max1puxBytes } from './importOnePux';
import {
  onePuxArchive,
  streamedOnePuxArchive,
  twoVaultExport,
  zipWithDeclaredSize,
} from './onePuxFixtures';

const byTitle = (bytes: Uint8Array) =>
  new Map(importOnePux(bytes).items.map((entry) => [entry.value.title, entry]));

function failure(read: () => unknown): { code: string; message: string } {
  try {
    read();
  } catch (error) {
    expect(error).toBeInstanceOf(ImportError);
    const { code, message } = error as ImportError;
    return { code, message };
  }
  throw new Error('expected a failure');
}

describe('importOnePux', () => {
  it('maps a login with its designated fields, addresses, history and sections', () => {
    const mail = byTitle(onePuxArchive(twoVaultExport)).get('Mail')!;
    expect(mail.path).toEqual(['Personal']);
    expect(mail.value).toMatchObject({
      type: 'login',
      favourite: true,
      totp: 'otpauth://totp/x?secret=A',
      fields: { username: 'sam@example.com', password: 'hunter2', notes: 'first line\nsecond' },
      uris: [
        { uri: 'https://mail.example.com', match: 'domain' },
        { uri: 'mail.example.org', match: 'domain' },
      ],
      history: [{ password: 'older', changedAt: '2023-11-14T22:13:20.000Z' }],
    });
    expect(mail.value.custom).toEqual([
      { name: 'pin', value: '4321', hidden: true },
      { name: 'second', value: 'otpauth://totp/y?secret=B', hidden: false },
      { name: 'Question', value: 'blue', hidden: true },
      { name: 'born', value: '2000-01-01', hidden: false },
    ]);
  });

  it('takes the password of the details and the single URL when nothing else is given', () => {
    const router = byTitle(onePuxArchive(twoVaultExport)).get('Router')!;
    expect(router.value).toMatchObject({
      favourite: false,
      fields: { password: 'admin123' },
      uris: [{ uri: '192.168.1.1' }],
    });
  });

  it('fills card fields, with 202507 as 07/25', () => {
    const visa = byTitle(onePuxArchive(twoVaultExport)).get('Visa')!;
    expect(visa.path).toEqual(['Shared']);
    expect(visa.value.type).toBe('card');
    expect(visa.value.fields).toEqual({
      holder: 'Sam Lee',
      number: '4111111111111111',
      expiry: '07/25',
      cvv: '123',
    });
    expect(visa.value.custom).toEqual([{ name: 'type', value: 'visa', hidden: false }]);
  });

  it('keeps identities and other kinds as custom fields', () => {
    const items = byTitle(onePuxArchive(twoVaultExport));
    expect(items.get('Me')!.value).toMatchObject({ type: 'identity', fields: {} });
    expect(items.get('Me')!.value.custom).toEqual([
      { name: 'email', value: 'me@x.org', hidden: false },
      { name: 'address', value: '1 Road, Town, nz', hidden: false },
      { name: 'phone', value: '+64 1', hidden: false },
    ]);
    expect(items.get('Server key')!.value).toMatchObject({
      type: 'note',
      custom: [{ name: 'private key', value: 'PRIV', hidden: true }],
    });
  });

  it('skips trashed items and warns about documents and files, still importing them', () => {
    const result = importOnePux(onePuxArchive(twoVaultExport));
    expect(result.format).toBe('1pux');
    expect(result.items.map((entry) => entry.value.title)).toEqual([
      'Mail',
      'Router',
      'Visa',
      'Me',
      'Scan',
      'Server key',
    ]);
    expect(result.skipped).toEqual([{ title: 'Old login', reason: 'deleted' }]);
    expect(result.warnings).toEqual([
      { title: 'Scan', reason: 'attachment_not_imported' },
      { title: 'Server key', reason: 'attachment_not_imported' },
    ]);
  });

  it.each([true, false])('reads an archive written as a stream (deflated: %s)', (deflate) => {
    expect(importOnePux(streamedOnePuxArchive(twoVaultExport, deflate)).items).toHaveLength(6);
  });

  it('puts nothing in a folder when there is one vault, and names unnamed vaults', () => {
    const one = { accounts: [{ vaults: [twoVaultExport.accounts[0]!.vaults[0]] }] };
    expect(importOnePux(onePuxArchive(one)).items.every((e) => e.path.length === 0)).toBe(true);
    const unnamed = {
      accounts: [{ vaults: [{ items: [{ overview: { title: 'A' } }] }, { attrs: {}, items: [] }] }],
    };
    expect(importOnePux(onePuxArchive(unnamed)).items[0]!.path).toEqual(['Vault']);
  });

  it.each([
    ['a text file', strToU8('hello'), 'Not a readable .1pux file'],
    [
      'a zip without the export',
      zipSync({ 'other.txt': strToU8('x') }),
      'No export.data in the .1pux file',
    ],
    [
      'an export that is not JSON',
      zipSync({ 'export.data': strToU8('{nope') }),
      'export.data is not JSON',
    ],
  ])('answers bad_file for %s', (_, bytes, message) => {
    expect(failure(() => importOnePux(bytes))).toEqual({ code: 'bad_file', message });
  });

  it('refuses a member that declares more than the limit before inflating it', () => {
    // Padding keeps the declared size within what the compressed bytes could hold.
    const padded = new Uint8Array(max1puxBytes / 1000);
    padded.set(deflatedZeros(10));
    const bytes = zipWithDeclaredSize('export.data', padded, max1puxBytes + 1);
    expect(failure(() => importOnePux(bytes))).toEqual({
      code: 'bad_file',
      message: 'export.data is too large',
    });
  });

  it('stops a member that lies about its size once it inflates past the limit', () => {
    const bytes = zipWithDeclaredSize(
      'export.data',
      deflatedZeros(max1puxBytes + 1024 * 1024),
      100,
    );
    expect(failure(() => importOnePux(bytes))).toEqual({
      code: 'bad_file',
      message: 'export.data is too large',
    });
  });

  it('refuses a member whose inflated size differs from its declared one', () => {
    const bytes = zipWithDeclaredSize('export.data', deflatedZeros(5000), 100);
    expect(failure(() => importOnePux(bytes, { maxBytes: 4096 }))).toMatchObject({
      message: 'export.data is too large',
    });
    expect(failure(() => importOnePux(bytes))).toEqual({
      code: 'bad_file',
      message: 'Not a readable .1pux file',
    });
  });

  it('is what the worker uses for a .1pux file', async () => {
    const answer = await safeRunImport({
      name: 'Export.1pux',
      bytes: onePuxArchive(twoVaultExport),
    });
    expect(answer.ok && answer.result.items).toHaveLength(6);
    expect(
      await safeRunImport({ name: 'Export.1pux', bytes: zipSync({ 'a.txt': strToU8('a') }) }),
    ).toEqual({
      ok: false,
      code: 'bad_file',
    });
  });
});
