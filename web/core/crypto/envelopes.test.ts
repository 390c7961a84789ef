import { describe, expect, it } from 'vitest';
import { decryptJson, encryptJson } from './aead';
import { decryptCacheEntry, encryptCacheEntry, newCacheKey, openCacheKey } from './cache';
import { decryptDeviceName, encryptDeviceName } from './devices';
import { b64uEncode, randomKey, utf8 } from './encoding';
import { newFolderKey, openFolderRecord } from './folderKeys';
import { expectCryptoError } from './testing';
import { decryptVaultName, encryptVaultName } from './vaultKeys';
import { newBoxKeyPair, openSealed, sealTo, sealToPublicKey, unwrapKey, wrapKey } from './wrapping';

const replacePart = (text: string, index: number, part: string) =>
  text
    .split('.')
    .map((p, i) => (i === index ? part : p))
    .join('.');

describe('wrapped keys', () => {
  it('wrap and unwrap a key as "v1.<nonce>.<box>"', async () => {
    const [secret, key] = [await randomKey(), await randomKey()];
    const text = await wrapKey(secret, key);
    expect(text).toMatch(/^v1\.[\w-]{32}\.[\w-]{64}$/);
    expect(await unwrapKey(text, key)).toEqual(secret);
    await expectCryptoError(
      unwrapKey(text, await randomKey()),
      'UNWRAP_FAILED',
      'Key could not be unwrapped (wrong key or tampered data)',
    );
  });

  it.each([
    ['two parts', (t: string) => t.split('.').slice(0, 2).join('.'), 'BAD_FORMAT'],
    ['four parts', (t: string) => `${t}.AA`, 'BAD_FORMAT'],
    ['another version', (t: string) => replacePart(t, 0, 'v2'), 'BAD_FORMAT'],
    ['a nonce that is not base64url', (t: string) => replacePart(t, 1, 'no+pe'), 'BAD_ENCODING'],
    ['a padded nonce', (t: string) => replacePart(t, 1, 'AAAA=='), 'BAD_ENCODING'],
    ['a short nonce', (t: string) => replacePart(t, 1, 'AAAA'), 'UNWRAP_FAILED'],
    ['a changed box', (t: string) => replacePart(t, 2, 'A'.repeat(64)), 'UNWRAP_FAILED'],
  ])('with %s fail with %s', async (_case, damage, code) => {
    const key = await randomKey();
    await expectCryptoError(unwrapKey(damage(await wrapKey(await randomKey(), key)), key), code);
  });
});

describe('sealed values', () => {
  it('seal to a public key and open with the key pair', async () => {
    const pair = await newBoxKeyPair();
    const text = await sealToPublicKey(await b64uEncode(pair.publicKey), utf8('hello'));
    expect(text.split('.')).toHaveLength(2);
    expect(await openSealed(text, pair)).toEqual(utf8('hello'));
    await expectCryptoError(
      openSealed(text, await newBoxKeyPair()),
      'UNWRAP_FAILED',
      'Sealed value could not be opened (wrong key or tampered data)',
    );
  });

  it.each([
    ['three parts', (t: string) => `${t}.AA`, 'BAD_FORMAT'],
    ['one part', (t: string) => t.split('.')[1]!, 'BAD_FORMAT'],
    ['another version', (t: string) => replacePart(t, 0, 'v0'), 'BAD_FORMAT'],
    ['a part that is not base64url', (t: string) => replacePart(t, 1, 'a/b'), 'UNWRAP_FAILED'],
    ['a padded part', (t: string) => `${t}=`, 'UNWRAP_FAILED'],
    ['a short part', (t: string) => replacePart(t, 1, 'AAAA'), 'UNWRAP_FAILED'],
  ])('with %s fail with %s', async (_case, damage, code) => {
    const pair = await newBoxKeyPair();
    await expectCryptoError(
      openSealed(damage(await sealTo(pair.publicKey, utf8('x'))), pair),
      code,
    );
  });
});

describe('authenticated encryption of JSON', () => {
  it('round-trips a value bound to its associated data', async () => {
    const key = await randomKey();
    const value = { title: 'Bank', fields: { pin: '1234' }, list: [1, null, true] };
    const text = await encryptJson(key, 'item-1', value);
    expect(await decryptJson(key, 'item-1', text)).toEqual(value);
  });

  it.each([
    ['two parts', (t: string) => t.split('.').slice(0, 2).join('.'), 'BAD_FORMAT'],
    ['four parts', (t: string) => `${t}.AA`, 'BAD_FORMAT'],
    ['another version', (t: string) => replacePart(t, 0, 'V1'), 'BAD_FORMAT'],
    ['a nonce that is not base64url', (t: string) => replacePart(t, 1, 'no+pe'), 'DECRYPT_FAILED'],
    ['a padded ciphertext', (t: string) => `${t}=`, 'DECRYPT_FAILED'],
    ['a short nonce', (t: string) => replacePart(t, 1, 'AAAA'), 'DECRYPT_FAILED'],
    [
      'a changed ciphertext',
      (t: string) => replacePart(t, 2, 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'),
      'DECRYPT_FAILED',
    ],
  ])('with %s fail with %s', async (_case, damage, code) => {
    const key = await randomKey();
    await expectCryptoError(
      decryptJson(key, 'a', damage(await encryptJson(key, 'a', { n: 1 }))),
      code,
    );
  });

  it('reports a plaintext that is not JSON as CORRUPT_ITEM', async () => {
    const key = await randomKey();
    await expectCryptoError(
      decryptJson(key, 'a', await encryptJson(key, 'a', undefined)),
      'CORRUPT_ITEM',
      'Item decrypted but its content is not valid',
    );
  });

  type Place = [
    string,
    (key: Uint8Array, id: string) => Promise<string>,
    (key: Uint8Array, id: string, text: string) => Promise<unknown>,
  ];
  it.each<Place>([
    ['an item value', (key, id) => encryptJson(key, id, { title: 't' }), decryptJson],
    ['a vault name', (key, id) => encryptVaultName(key, id, 'Home'), decryptVaultName],
    ['a cache entry', (key, id) => encryptCacheEntry(key, id, [1]), decryptCacheEntry],
    ['a device name', (key, id) => encryptDeviceName(key, id, 'Laptop'), decryptDeviceName],
  ])('refuse %s moved to another id', async (_case, encrypt, decrypt) => {
    const key = await randomKey();
    const text = await encrypt(key, 'id-1');
    await expect(decrypt(key, 'id-1', text)).resolves.toBeTruthy();
    await expectCryptoError(
      decrypt(key, 'id-2', text),
      'DECRYPT_FAILED',
      'Item could not be decrypted (wrong key, wrong item, or tampered data)',
    );
  });

  it('refuses a folder name moved to another folder, and keeps kind and keep', async () => {
    const vaultKey = await randomKey();
    const made = await newFolderKey(vaultKey, 'f1', 'Taxes', 'folder', 5);
    expect(await openFolderRecord(vaultKey, 'f1', made)).toEqual({
      folderKey: made.folderKey,
      name: 'Taxes',
      kind: 'folder',
      keep: 5,
    });
    await expectCryptoError(openFolderRecord(vaultKey, 'f2', made), 'DECRYPT_FAILED');
  });

  it('keeps the cache key under the master key', async () => {
    const vmk = await randomKey();
    const { cacheKey, wrappedCacheKey } = await newCacheKey(vmk);
    expect(await openCacheKey(vmk, wrappedCacheKey)).toEqual(cacheKey);
  });
});
