import { ApiError, type ServiceClient } from '../api';
import {
  encryptJson,
  encryptVaultName,
  lockVaultKey,
  newFolderKey,
  newVaultKey,
  randomKey,
  sealTo,
  type Bytes,
  type FolderKind,
  type KdfOptions,
  type KdfParams,
} from '../crypto';
import type { FolderAccess } from './records';
import type {
  FolderRecord,
  ItemRecord,
  SharedFolderRecord,
  SyncAnswer,
  VaultRecord,
} from './records';

type Body = Record<string, unknown>;
/** Answers a request before the fake does; undefined lets the fake answer. Throw an ApiError to refuse it. */
export type Intercept = (method: string, path: string, body: Body | undefined) => unknown;

/**
 * An in-process stand-in for the vault service: full-state synchronisation,
 * versioned item writes, folder listings and preferences, with every request
 * logged and a hook to refuse or delay any of them.
 */
export function fakeVaultService() {
  const vaults = new Map<string, VaultRecord>();
  const folders = new Map<string, FolderRecord>();
  const shared = new Map<string, SharedFolderRecord>();
  const items = new Map<string, ItemRecord>();
  const log: string[] = [];
  let sealedPrefs: string | undefined;
  let clock = 0;
  let prefsChangedAt = 0;
  let intercept: Intercept | undefined;

  const refuse = (status: number, code: string): never => {
    throw new ApiError(status, code);
  };
  const folderOf = (id: string): { keyVersion: number; access: FolderAccess } | undefined => {
    const own = folders.get(id);
    return own ? { keyVersion: own.keyVersion, access: 'write' } : shared.get(id);
  };

  function answer(method: string, path: string, body: Body | undefined): unknown {
    const [route = '', query = ''] = path.split('?');
    const parts = route.split('/').map(decodeURIComponent);
    if (method === 'GET' && route === '/api/sync') {
      const since = Number(new URLSearchParams(query).get('since'));
      const sync: SyncAnswer = {
        reset: true,
        vaults: [...vaults.values()],
        folders: [...folders.values()],
        shared: [...shared.values()],
        items: [...items.values()],
        files: [],
        cursor: String(clock),
        prefs: prefsChangedAt > since,
      };
      return sync;
    }
    if (route.startsWith('/api/items/')) {
      const id = parts[3]!;
      const stored = items.get(id);
      if (method === 'DELETE') {
        if (!stored) refuse(404, 'not_found');
        items.delete(id);
        clock += 1;
        return {};
      }
      const { folderId, ciphertext, version, keyVersion } = body as {
        folderId: string;
        ciphertext: string;
        version: number;
        keyVersion: number;
      };
      const folder = folderOf(folderId) ?? refuse(404, 'not_found');
      if (folder.access !== 'write') refuse(403, 'read_only');
      if (folder.keyVersion !== keyVersion) refuse(409, 'stale_key');
      if (stored && version === 0) refuse(409, 'item_exists');
      if (!stored && version !== 0) refuse(404, 'not_found');
      if (stored && stored.version !== version) refuse(409, 'version_conflict');
      clock += 1;
      const record = { id, folderId, ciphertext, version: version + 1 };
      items.set(id, record);
      return { version: record.version };
    }
    if (method === 'GET' && parts[2] === 'folders' && parts[4] === 'items') {
      const folder = folderOf(parts[3]!) ?? refuse(404, 'not_found');
      const listed = [...items.values()].filter((item) => item.folderId === parts[3]);
      return { access: folder.access, keyVersion: folder.keyVersion, items: listed };
    }
    if (method === 'POST' && route === '/api/vaults') {
      const { id, kind, encryptedName, keyWrapped } = body as {
        id: string;
        kind: string;
        encryptedName: string;
        keyWrapped: string;
      };
      vaults.set(id, { id, kind, role: 'owner', keyVersion: 1, keyWrapped, encryptedName });
      clock += 1;
      return { id };
    }
    if (method === 'POST' && parts[2] === 'vaults' && parts[4] === 'folders') {
      const { id, wrappedFolderKey, encryptedName, parentId } = body as {
        id: string;
        wrappedFolderKey: string;
        encryptedName: string;
        parentId?: string;
      };
      folders.set(id, {
        id,
        vaultId: parts[3]!,
        parentId: parentId ?? null,
        wrappedFolderKey,
        encryptedName,
        keyVersion: 1,
      });
      clock += 1;
      return { id, keyVersion: 1 };
    }
    if (method === 'DELETE' && parts[2] === 'folders') {
      if (!folders.delete(parts[3]!)) refuse(404, 'not_found');
      clock += 1;
      return {};
    }
    if (route === '/api/me/prefs') {
      if (method === 'GET') return sealedPrefs === undefined ? {} : { sealedPrefs };
      sealedPrefs = (body as { sealedPrefs: string }).sealedPrefs;
      prefsChangedAt = ++clock;
      return {};
    }
    return refuse(404, 'not_found');
  }

  const handle = async (method: string, path: string, body?: Body): Promise<never> => {
    log.push(`${method} ${path}`);
    const early = await intercept?.(method, path, body);
    if (early !== undefined) return early as never;
    return structuredClone(answer(method, path, body)) as never;
  };

  const http: ServiceClient = {
    get: (path) => handle('GET', path),
    post: (path, body = {}) => handle('POST', path, body as Body),
    put: (path, body) => handle('PUT', path, body as Body),
    putBytes: (path) => handle('PUT', path),
    del: (path) => handle('DELETE', path),
  };

  return {
    http,
    log,
    vaults,
    folders,
    shared,
    items,
    /** Replaces the hook; undefined removes it. */
    intercept(hook: Intercept | undefined) {
      intercept = hook;
    },
    setSealedPrefs(text: string | undefined) {
      sealedPrefs = text;
      prefsChangedAt = ++clock;
    },
    get sealedPrefs() {
      return sealedPrefs;
    },

    async addPersonalVault(vmk: Bytes, id: string, name: string, extra: Partial<VaultRecord> = {}) {
      const { vaultKey, wrappedVaultKey } = await newVaultKey(vmk);
      const encryptedName = await encryptVaultName(vaultKey, id, name);
      vaults.set(id, {
        id,
        kind: 'personal',
        role: 'owner',
        keyVersion: 1,
        keyWrapped: wrappedVaultKey,
        encryptedName,
        ...extra,
      });
      clock += 1;
      return vaultKey;
    },
    /** A vault shared with the account: its key sealed to the account public key. */
    async addSharedVault(publicKey: Bytes, id: string, name: string, role = 'member') {
      const vaultKey = await randomKey();
      const encryptedName = await encryptVaultName(vaultKey, id, name);
      vaults.set(id, {
        id,
        kind: 'shared',
        role,
        keyVersion: 1,
        keyWrapped: await sealTo(publicKey, vaultKey),
        encryptedName,
      });
      clock += 1;
      return vaultKey;
    },
    /** A personal vault with a vault password. */
    async addLockedVault(
      vmk: Bytes,
      id: string,
      name: string,
      password: string,
      kdf: KdfParams,
      options: KdfOptions,
    ) {
      const vaultKey = await randomKey();
      const { keyWrapped, lockKdf } = await lockVaultKey(vaultKey, password, kdf, options);
      const [encryptedName, lockedName] = [
        await encryptVaultName(vaultKey, id, name),
        await encryptVaultName(vmk, id, name),
      ];
      vaults.set(id, {
        id,
        kind: 'personal',
        role: 'owner',
        keyVersion: 1,
        keyWrapped,
        encryptedName,
        locked: true,
        lockedName,
        lockKdf,
      });
      clock += 1;
      return vaultKey;
    },
    /** A folder another account shares with this one. */
    async addSharedFolder(publicKey: Bytes, folderId: string, name: string, access: FolderAccess) {
      const folderKey = await randomKey();
      const record: SharedFolderRecord = {
        folderId,
        sealedFolderKey: await sealTo(publicKey, folderKey),
        encryptedName: await encryptJson(folderKey, folderId, { name }),
        keyVersion: 1,
        access,
        sharedBy: 'bo@example.com',
        parentId: null,
      };
      shared.set(folderId, record);
      clock += 1;
      return folderKey;
    },
    async addFolder(
      vaultKey: Bytes,
      id: string,
      vaultId: string,
      name: string,
      kind: FolderKind = 'list',
      parentId: string | null = null,
    ) {
      const { folderKey, wrappedFolderKey, encryptedName } = await newFolderKey(
        vaultKey,
        id,
        name,
        kind,
      );
      folders.set(id, { id, vaultId, parentId, wrappedFolderKey, encryptedName, keyVersion: 1 });
      clock += 1;
      return folderKey;
    },
    async addItem(folderKey: Bytes, id: string, folderId: string, value: unknown, version = 1) {
      items.set(id, { id, folderId, version, ciphertext: await encryptJson(folderKey, id, value) });
      clock += 1;
    },
  };
}

export type FakeVaultService = ReturnType<typeof fakeVaultService>;
