import { beforeAll, describe, expect, it } from 'vitest';
import { ApiError, type CookieClient } from '../api';
import { fastKdf, weak } from '../crypto/testing';
import { lockVaultKey, randomKey, type Bytes } from '../crypto';
import type { ItemValue } from '../items';
import { deleteDocument } from './documents';
import { setFolderKeep } from './folders';
import { saveItem } from './items';
import { removeVaultPassword } from './vaultPassword';
import type { OpsFolder, OpsSession, OpsVault } from './types';
import { clientOf } from '../api/testing';

/** A service client that records each call and fails the ones `fails` names. */
function recordingClient(
  fails: (method: string, path: string) => ApiError | undefined = () => undefined,
) {
  const calls: string[] = [];
  const call = (method: string) => async (path: string) => {
    calls.push(`${method} ${path}`);
    const failure = fails(method, path);
    if (failure) throw failure;
    return {};
  };
  const http = clientOf(call);
  return { http, calls };
}

let key: Bytes;
beforeAll(async () => {
  key = await randomKey();
});

const folder = (): OpsFolder => ({
  id: 'f1',
  vaultId: 'v1',
  name: 'Letters',
  kind: 'list',
  key,
  keyVersion: 1,
  readOnly: false,
  parentId: null,
});

describe('saveItem', () => {
  it.each<[string, unknown]>([
    ['no version', {}],
    ['a version in text', { version: '2' }],
    ['an array', [2]],
    ['null', null],
  ])(
    'says an answer with %s could not be used instead of taking it as saved',
    async (_, answer) => {
      const http = { put: async () => answer } as unknown as CookieClient;
      await expect(
        saveItem(http, folder(), {
          id: 'i1',
          value: { type: 'login', title: 'Mail' } as ItemValue,
        }),
      ).rejects.toMatchObject({ name: 'ApiError', code: 'bad_answer' });
    },
  );
});

describe('setFolderKeep', () => {
  it.each([0, 11, 2.5, '', 'x'])('refuses %j and sends nothing', async (keep) => {
    const { http, calls } = recordingClient();
    await expect(setFolderKeep(http, folder(), keep)).rejects.toMatchObject({
      status: 400,
      code: 'bad_request',
    });
    expect(calls).toEqual([]);
  });

  it('stores the number of a text', async () => {
    const { http, calls } = recordingClient();
    await expect(setFolderKeep(http, folder(), '4')).resolves.toMatchObject({ keep: 4 });
    expect(calls).toEqual(['PUT /api/folders/f1']);
  });
});

describe('removeVaultPassword', () => {
  it('refuses a wrong password with its own code and sends nothing', async () => {
    const { keyWrapped, lockKdf } = await lockVaultKey(key, 'right one', fastKdf, weak);
    const vault: OpsVault = {
      id: 'v1',
      kind: 'personal',
      role: 'owner',
      keyVersion: 1,
      key,
      name: 'Home',
      readOnly: false,
      locked: true,
      lockKdf,
      keyWrapped,
    };
    const session = { vmk: key, me: { record: { publicKey: '' } } } as unknown as OpsSession;
    const { http, calls } = recordingClient();
    const failure = await removeVaultPassword(http, session, vault, 'wrong one', weak).catch(
      (error: unknown) => error,
    );
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 403, code: 'wrong_vault_password' });
    expect(calls).toEqual([]);
  });
});

describe('deleteDocument', () => {
  const item = {
    id: 'doc',
    version: 3,
    value: {
      type: 'document',
      title: 'Lease',
      fields: {},
      attachments: [{ fileId: 'cur', name: 'a', type: 't', size: 1 }],
      versions: [
        { fileId: 'old', name: 'a', type: 't', size: 1, savedAt: '2030-01-01T00:00:00.000Z' },
      ],
    } as ItemValue,
  };

  it('deletes the item first, then its files', async () => {
    const { http, calls } = recordingClient();
    await deleteDocument(http, item);
    expect(calls).toEqual([
      'DELETE /api/items/doc',
      'DELETE /api/files/cur',
      'DELETE /api/files/old',
    ]);
  });

  it('keeps the files when the item delete fails', async () => {
    const { http, calls } = recordingClient((method, path) =>
      path === '/api/items/doc' ? new ApiError(0, 'offline') : undefined,
    );
    await expect(deleteDocument(http, item)).rejects.toMatchObject({ code: 'offline' });
    expect(calls).toEqual(['DELETE /api/items/doc']);
  });

  it('ignores a failed file delete once the item is gone', async () => {
    const { http, calls } = recordingClient((method, path) =>
      path === '/api/files/cur' ? new ApiError(500, 'internal') : undefined,
    );
    await expect(deleteDocument(http, item)).resolves.toBeUndefined();
    expect(calls).toHaveLength(3);
  });
});
