import { beforeAll, describe, expect, it, vi } from 'vitest';
import { ApiError, type ServiceClient } from '../../core/api';
import { decryptJson, randomKey, type Bytes } from '../../core/crypto';
import type { OpsVault } from '../../core/operations';
import { importSummary, plannedItems, type PlannedItem } from '../summary';
import { makeImportItem } from '../readerKit/makeImportItem';
import { saveImported, type ImportFolder } from './saveImported';

let key: Bytes;
let vault: OpsVault;
beforeAll(async () => {
  key = await randomKey();
  vault = {
    id: 'v1',
    kind: 'personal',
    role: 'owner',
    keyVersion: 1,
    key,
    name: 'Passwords',
    readOnly: false,
  };
});

/** A service that keeps what it is sent and fails the write `failAt` (1-based), if given. */
function fakeService(failAt?: number) {
  const folders: { id: string; parentId?: string }[] = [];
  const items: { id: string; folderId: string; ciphertext: string }[] = [];
  let writes = 0;
  const http = {
    post: vi.fn(async (path: string, body: { id: string; parentId?: string }) => {
      expect(path).toBe('/api/vaults/v1/folders');
      folders.push(body);
      return {};
    }),
    put: vi.fn(
      async (path: string, body: { folderId: string; ciphertext: string; version: number }) => {
        writes += 1;
        if (writes === failAt) throw new ApiError(503, 'unavailable');
        expect(body.version).toBe(0);
        items.push({ id: path.replace('/api/items/', ''), ...body });
        return { version: 1 };
      },
    ),
  } as unknown as ServiceClient;
  return { http, folders, items };
}

const plan = (names: string[]): PlannedItem[] =>
  names.map((folderName, n) => ({
    folderName,
    value: makeImportItem({ title: `Item ${n}` }).value,
  }));

const folder = (id: string, name: string, extra: Partial<ImportFolder> = {}): ImportFolder => ({
  id,
  name,
  kind: 'list',
  key,
  keyVersion: 1,
  access: 'write',
  ...extra,
});

describe('saveImported', () => {
  it('writes each item into the list of its name, making missing ones once', async () => {
    const service = fakeService();
    const progress: [number, number][] = [];
    const outcome = await saveImported(service.http, {
      vault,
      folders: [folder('old', 'Work'), folder('mail', 'Mail'), folder('mail2', 'Mail')],
      items: plan(['Work', 'Imported', 'Mail', 'Imported']),
      onProgress: (n, of) => progress.push([n, of]),
    });
    expect(outcome).toEqual({ saved: 4, folders: 1 });
    expect(progress).toEqual([
      [1, 4],
      [2, 4],
      [3, 4],
      [4, 4],
    ]);
    const made = service.folders[0]!.id;
    expect(service.folders).toHaveLength(1);
    expect(service.items.map((item) => item.folderId)).toEqual(['old', made, 'mail2', made]);
    const first = service.items[0]!;
    const stored = (await decryptJson(key, first.id, first.ciphertext)) as {
      title: string;
      updatedAt: string;
    };
    expect(stored.title).toBe('Item 0');
    expect(stored.updatedAt).not.toBe('');
  });

  it('matches only lists it may write into', async () => {
    const service = fakeService();
    const outcome = await saveImported(service.http, {
      vault,
      folders: [
        folder('doc', 'Docs', { kind: 'folder' }),
        folder('ro', 'Shared', { access: 'read' }),
        folder('fill', 'Fill', { access: 'fill' }),
        folder('closed', 'Closed', { key: null }),
      ],
      items: plan(['Docs', 'Shared', 'Fill', 'Closed']),
    });
    expect(outcome).toEqual({ saved: 4, folders: 4 });
    expect(service.items.map((item) => item.folderId)).toEqual(
      service.folders.map((made) => made.id),
    );
  });

  it('puts everything into a chosen list without making any', async () => {
    const service = fakeService();
    const outcome = await saveImported(service.http, {
      vault,
      folders: [],
      items: plan(['A', 'B']),
      target: folder('chosen', 'Chosen'),
    });
    expect(outcome).toEqual({ saved: 2, folders: 0 });
    expect(service.items.map((item) => item.folderId)).toEqual(['chosen', 'chosen']);
  });

  it('stops at the first failure, says how many were written and keeps them', async () => {
    const service = fakeService(41);
    const result = {
      format: 'csv:chrome',
      items: Array.from({ length: 100 }, (_, n) =>
        makeImportItem({ title: `Site ${n}`, username: 'ann', uris: [`https://site${n}.example`] }),
      ),
      skipped: [],
      warnings: [],
    };
    const items = plannedItems(result, importSummary(result, [])).items;
    const failure = await saveImported(service.http, {
      vault,
      folders: [folder('imported', 'Imported')],
      items,
    }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ code: 'unavailable', saved: 40 });
    expect(service.items).toHaveLength(40);
    // The saved ones now count as duplicates when the same file is read again.
    const existing = await Promise.all(
      service.items.map(async (item) => ({
        id: item.id,
        value: await decryptJson(key, item.id, item.ciphertext),
      })),
    );
    const again = importSummary(result, existing);
    expect(again.duplicates.filter((entry) => 'existing' in entry)).toHaveLength(40);
    expect(again.duplicates.map((entry) => entry.index)).toEqual([...Array(40).keys()]);
  });

  it('carries the count on a failure to make a list too', async () => {
    const http = {
      post: () => Promise.reject('refused'),
      put: async () => ({ version: 1 }),
    } as unknown as ServiceClient;
    const failure = await saveImported(http, {
      vault,
      folders: [folder('a', 'A')],
      items: plan(['A', 'New']),
    }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(failure).toMatchObject({ saved: 1 });
  });
});
