import { ApiError, type ServiceClient } from '../api';
import { answeringClient } from '../api/testing';
import { randomKey } from '../crypto';
import type { OpsVault } from '../operations';

interface StoredFolder {
  id: string;
  parentId: string | null;
  wrappedFolderKey: string;
  encryptedName: string;
  keyVersion: number;
}

interface StoredItem {
  id: string;
  folderId: string;
  version: number;
  ciphertext: string;
}

/**
 * An in-memory stand-in for the folder and item routes of one vault: it keeps ciphertext only
 * and checks item versions as the service does. `before` may fail a request before it is served.
 */
export async function fakeVaultService() {
  const key = await randomKey();
  const vault: OpsVault = {
    id: 'v1',
    kind: 'personal',
    role: 'owner',
    keyVersion: 1,
    key,
    name: 'Home',
    readOnly: false,
  };
  const folders = new Map<string, StoredFolder>();
  const items = new Map<string, StoredItem>();
  const calls: string[] = [];
  const state = {
    before: undefined as ((method: string, path: string) => void) | undefined,
  };

  const serve = (method: string, path: string, body?: unknown): unknown => {
    calls.push(`${method} ${path}`);
    state.before?.(method, path);
    const input = (body ?? {}) as Record<string, unknown>;
    let match: RegExpMatchArray | null;
    if (method === 'GET' && path === `/api/vaults/${vault.id}/folders`) {
      return { folders: [...folders.values()] };
    }
    if (method === 'POST' && path === `/api/vaults/${vault.id}/folders`) {
      const id = input.id as string;
      folders.set(id, {
        id,
        parentId: (input.parentId as string | undefined) ?? null,
        wrappedFolderKey: input.wrappedFolderKey as string,
        encryptedName: input.encryptedName as string,
        keyVersion: 1,
      });
      return {};
    }
    if (method === 'DELETE' && (match = path.match(/^\/api\/folders\/([^/]+)$/))) {
      folders.delete(match[1]!);
      return {};
    }
    if (method === 'GET' && (match = path.match(/^\/api\/folders\/([^/]+)\/items$/))) {
      const folderId = match[1]!;
      if (!folders.has(folderId)) throw new ApiError(404, 'not_found');
      const listed = [...items.values()].filter((item) => item.folderId === folderId);
      return {
        access: 'owner',
        keyVersion: 1,
        items: listed.map(({ id, version, ciphertext }) => ({ id, version, ciphertext })),
      };
    }
    if (method === 'PUT' && (match = path.match(/^\/api\/items\/([^/]+)$/))) {
      const id = match[1]!;
      const stored = items.get(id);
      if (!stored && input.version !== 0) throw new ApiError(404, 'not_found');
      if (stored && input.version === 0) throw new ApiError(409, 'item_exists');
      if (stored && stored.version !== input.version) throw new ApiError(409, 'version_conflict');
      const version = (stored?.version ?? 0) + 1;
      items.set(id, {
        id,
        folderId: input.folderId as string,
        version,
        ciphertext: input.ciphertext as string,
      });
      return { version };
    }
    if (method === 'DELETE' && (match = path.match(/^\/api\/items\/([^/]+)$/))) {
      items.delete(match[1]!);
      return {};
    }
    throw new ApiError(404, 'not_found');
  };

  const http: ServiceClient = answeringClient(async (method, path, body) =>
    serve(method, path, body),
  );
  return { http, vault, folders, items, calls, state };
}

export type FakeVaultService = Awaited<ReturnType<typeof fakeVaultService>>;
