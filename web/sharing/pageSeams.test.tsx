// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppContext, idleAppContext, type AppContextValue } from '../pageKit/AppContext';
import type { Session } from '../core/account';
import type { CookieClient } from '../core/api';
import { encryptJson, newBoxKeyPair, randomKey, sealTo } from '../core/crypto';
import * as operations from '../core/operations';
import { mount, pageText, unmountAll, until } from '../ui/testing';
import { VaultPage } from '../vault/page/VaultPage';
import type { PageFolder, SeamContext, VaultPageSeams } from '../vault/page/seams';
import { sharingSeams } from './pageSeams';

vi.mock('../core/operations', async (original) => ({
  ...(await original<typeof import('../core/operations')>()),
  ensurePersonalVault: vi.fn(async () => []),
}));

afterEach(async () => {
  await unmountAll();
  vi.clearAllMocks();
});

describe('the sharing seams of the vault page', () => {
  it('open what is shared with the user as folders of the "Shared with me" unit', async () => {
    const keyPair = await newBoxKeyPair();
    const folderKey = await randomKey();
    const shared = [
      {
        folderId: 'f1',
        sealedFolderKey: await sealTo(keyPair.publicKey, folderKey),
        encryptedName: await encryptJson(folderKey, 'f1', { name: 'Trips' }),
        keyVersion: 3,
        access: 'write',
        sharedBy: 'ann@example.com',
        parentId: null,
      },
    ];
    const http = { get: async () => ({ shared }) } as unknown as CookieClient;
    const context = { http, session: { keyPair } } as unknown as SeamContext;
    const folders = await sharingSeams.incoming!.listFolders(context);
    expect(folders).toEqual([
      expect.objectContaining({
        id: 'f1',
        vaultId: 'shared-with-me',
        name: 'Trips',
        key: folderKey,
        keyVersion: 3,
        readOnly: false,
        shared: true,
        sharedBy: 'ann@example.com',
      }),
    ]);
  });

  it('give a failure to share a new sublist as its sentence', async () => {
    vi.spyOn(operations, 'createFolder').mockResolvedValue({ id: 'new' } as never);
    const http = {
      get: async () => {
        throw Object.assign(new Error('403 owner_only'), { status: 403, code: 'owner_only' });
      },
    } as unknown as CookieClient;
    const context = { http, session: { vmk: await randomKey() } } as unknown as SeamContext;
    const parent = { id: 'p', kind: 'list' } as PageFolder;
    const result = await sharingSeams.sharing!.createSubfolder!(
      context,
      {} as never,
      parent,
      'Kids',
      'list',
    );
    expect(result).toMatchObject({
      skipped: [],
      viaGroup: false,
      error: 'Only an owner of this vault can do that.',
    });
  });

  it('count again what is shared after each synchronisation', async () => {
    let count = 2;
    const seams: VaultPageSeams = {
      incoming: {
        listFolders: async () => Array.from({ length: count }, () => ({}) as PageFolder),
      },
    };
    const app = (syncTick: number): AppContextValue => ({
      ...idleAppContext(),
      syncTick,
      session: { me: { email: 'me@example.com', role: 'user' } } as unknown as Session,
    });
    const view = (tick: number) => (
      <AppContext.Provider value={app(tick)}>
        <VaultPage seams={seams} />
      </AppContext.Provider>
    );
    const root = await mount(view(0));
    await until(() => pageText(root).includes('Shared with me (2)'));
    count = 1;
    await act(() => render(view(1), root));
    await until(() => pageText(root).includes('Shared with me (1)'));
  });
});
