import { describe, expect, it } from 'vitest';
import { createAccountKeys, openAccountKeys, rewrapVmk, unlockAccount } from './account';
import { decryptJson, encryptJson } from './aead';
import { b64uEncode, randomKey } from './encoding';
import {
  folderNamePlain,
  newFileKey,
  newFolderKey,
  openFolderRecord,
  rekeyFolder,
} from './folderKeys';
import { deriveLoginKeys } from './kdf';
import { expectCryptoError, fastKdf, weak } from './testing';
import {
  decryptVaultName,
  encryptVaultName,
  lockVaultKey,
  newSharedVaultKey,
  newVaultKey,
  unlockVaultKey,
} from './vaultKeys';
import { newBoxKeyPair, openSealed, unwrapKey } from './wrapping';

describe('account keys', () => {
  it('signs up, signs in with the same password and refuses another', async () => {
    const { record, authKey, session } = await createAccountKeys('hunter2', fastKdf, weak);
    const login = await deriveLoginKeys('hunter2', record.kdf, weak);
    expect(login.authKey).toBe(authKey);
    expect(await unlockAccount(login.kek, record)).toEqual(session);
    const wrong = await deriveLoginKeys('hunter3', record.kdf, weak);
    await expectCryptoError(unlockAccount(wrong.kek, record), 'UNWRAP_FAILED');
  });

  it('refuses an account whose public key is not that of its private key', async () => {
    const { record, session } = await createAccountKeys('pw', fastKdf, weak);
    const other = await b64uEncode((await newBoxKeyPair()).publicKey);
    await expectCryptoError(
      openAccountKeys(session.vmk, { ...record, publicKey: other }),
      'KEY_MISMATCH',
      'The stored public key does not belong to this account',
    );
  });

  it('keeps the master key across a password change', async () => {
    const { record, session } = await createAccountKeys('old', fastKdf, weak);
    const changed = await rewrapVmk(session.vmk, 'new', fastKdf, weak);
    expect(changed.kdf.salt).not.toBe(record.kdf.salt);
    const { kek, authKey } = await deriveLoginKeys('new', changed.kdf, weak);
    expect(authKey).toBe(changed.authKey);
    expect(await unwrapKey(changed.wrappedVmk, kek)).toEqual(session.vmk);
  });
});

describe('vault keys', () => {
  it('wraps personal vault keys and seals shared ones to each member', async () => {
    const vmk = await randomKey();
    const personal = await newVaultKey(vmk);
    expect(await unwrapKey(personal.wrappedVaultKey, vmk)).toEqual(personal.vaultKey);
    const [ann, bob] = [await newBoxKeyPair(), await newBoxKeyPair()];
    const shared = await newSharedVaultKey({
      ann: await b64uEncode(ann.publicKey),
      bob: await b64uEncode(bob.publicKey),
    });
    expect(await openSealed(shared.sealedFor.ann!, ann)).toEqual(shared.vaultKey);
    expect(await openSealed(shared.sealedFor.bob!, bob)).toEqual(shared.vaultKey);
  });

  it('encrypts vault names', async () => {
    const key = await randomKey();
    expect(await decryptVaultName(key, 'v1', await encryptVaultName(key, 'v1', 'Home'))).toBe(
      'Home',
    );
  });

  it('locks a vault key under a vault password', async () => {
    const vaultKey = await randomKey();
    const { keyWrapped, lockKdf } = await lockVaultKey(vaultKey, 'vault pw', fastKdf, weak);
    expect(lockKdf).toMatchObject({ ...fastKdf, salt: expect.any(String) });
    expect(await unlockVaultKey(keyWrapped, lockKdf, 'vault pw', weak)).toEqual(vaultKey);
    await expectCryptoError(unlockVaultKey(keyWrapped, lockKdf, 'guess', weak), 'UNWRAP_FAILED');
    await expectCryptoError(unlockVaultKey(keyWrapped, lockKdf, 'vault pw'), 'WEAK_KDF');
  });
});

describe('folder keys', () => {
  it.each([
    ['a list', 'list', undefined, { name: 'n' }],
    ['a folder', 'folder', 3, { name: 'n', kind: 'folder', keep: 3 }],
    ['a keep of 0', 'folder', 0, { name: 'n', kind: 'folder' }],
    ['a keep of 11', 'list', 11, { name: 'n' }],
    ['a fractional keep', 'list', 2.5, { name: 'n' }],
  ] as const)('write the name record of %s', (_case, kind, keep, plain) => {
    expect(folderNamePlain('n', kind, keep)).toEqual(plain);
  });

  it('reads kind "list" for anything but "folder"', async () => {
    const vaultKey = await randomKey();
    const made = await newFolderKey(vaultKey, 'f', 'Bills');
    expect(await openFolderRecord(vaultKey, 'f', made)).toEqual({
      folderKey: made.folderKey,
      name: 'Bills',
      kind: 'list',
    });
  });

  it('rekeys a folder: items, file keys and grantee shares move to the new key', async () => {
    const vaultKey = await randomKey();
    const old = await newFolderKey(vaultKey, 'f', 'Shared', 'folder', 2);
    const file = await newFileKey(old.folderKey);
    const grantee = await newBoxKeyPair();
    const result = await rekeyFolder({
      vaultKey,
      folderId: 'f',
      oldFolderKey: old.folderKey,
      name: 'Shared',
      kind: 'folder',
      keep: 2,
      items: [{ id: 'i1', sealed: await encryptJson(old.folderKey, 'i1', { title: 'A' }) }],
      wrappedFileKeys: [{ id: 'file1', wrapped: file.wrappedFileKey }],
      remainingGranteePublicKeys: { g: await b64uEncode(grantee.publicKey) },
    });
    expect(result.folderKey).not.toEqual(old.folderKey);
    expect(await openFolderRecord(vaultKey, 'f', result)).toMatchObject({
      name: 'Shared',
      kind: 'folder',
      keep: 2,
    });
    expect(await decryptJson(result.folderKey, 'i1', result.items[0]!.sealed)).toEqual({
      title: 'A',
    });
    await expectCryptoError(
      decryptJson(old.folderKey, 'i1', result.items[0]!.sealed),
      'DECRYPT_FAILED',
    );
    expect(await unwrapKey(result.wrappedFileKeys[0]!.wrapped, result.folderKey)).toEqual(
      file.fileKey,
    );
    expect(await openSealed(result.shares.g!, grantee)).toEqual(result.folderKey);
  });
});
