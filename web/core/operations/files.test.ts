import { beforeAll, describe, expect, it } from 'vitest';
import type { CookieClient } from '../api';
import { randomKey, type Bytes } from '../crypto';
import { chunkOverhead, downloadFile, plainSizeOf, uploadFile } from './files';
import type { OpsFolder } from './types';

/** The file routes of the service, kept in memory. */
function fileService() {
  const records = new Map<string, Record<string, unknown>>();
  const chunks = new Map<string, Uint8Array>();
  const http = {
    post: async (path: string, body?: Record<string, unknown>) => {
      if (path.endsWith('/files')) records.set(body!.id as string, { ...body });
      return {};
    },
    putBytes: async (path: string, bytes: Uint8Array) => {
      chunks.set(path, bytes);
      return {};
    },
    get: async (path: string) => {
      if (path.includes('/chunks/')) {
        const chunk = chunks.get(path);
        if (!chunk) throw new Error(`no chunk ${path}`);
        return chunk;
      }
      return records.get(path.split('/').at(-1)!);
    },
    del: async () => ({}),
  } as unknown as CookieClient;
  return { http, records, chunks };
}

let key: Bytes;
beforeAll(async () => {
  key = await randomKey();
});
const folder = (): OpsFolder => ({
  id: 'f1',
  vaultId: 'v1',
  name: 'Files',
  kind: 'list',
  key,
  keyVersion: 1,
  readOnly: false,
  parentId: null,
});

function pattern(size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7 + (i >>> 11)) & 0xff;
  return bytes;
}

describe('downloadFile', () => {
  it.each([0, 1, 4 * 1024 * 1024, 20 * 1024 * 1024 + 3])(
    'brings back %d bytes byte for byte',
    async (size) => {
      const { http } = fileService();
      const data = pattern(size);
      const { fileId } = await uploadFile(http, folder(), data);
      const back = await downloadFile(http, folder(), fileId);
      expect(back.length).toBe(size);
      expect(Buffer.from(back).equals(Buffer.from(data))).toBe(true);
    },
  );

  it.each([
    [
      'a record one byte too large',
      (r: Record<string, unknown>) => ({ ...r, size: (r.size as number) + 1 }),
    ],
    [
      'a record one byte too small',
      (r: Record<string, unknown>) => ({ ...r, size: (r.size as number) - 1 }),
    ],
    ['a record without a size', (r: Record<string, unknown>) => ({ ...r, size: undefined })],
    [
      'a size that needs more chunks',
      (r: Record<string, unknown>) => ({ ...r, size: (r.size as number) + 4 * 1024 * 1024 }),
    ],
  ])('refuses %s', async (_, change) => {
    const { http, records } = fileService();
    const { fileId } = await uploadFile(http, folder(), pattern(5 * 1024 * 1024));
    records.set(fileId, change(records.get(fileId)!));
    await expect(downloadFile(http, folder(), fileId)).rejects.toMatchObject({
      code: 'DECRYPT_FAILED',
      message: 'File size does not match its record',
    });
  });

  it('keeps the errors of a tampered chunk and of a missing final chunk', async () => {
    const { http, records, chunks } = fileService();
    const { fileId } = await uploadFile(http, folder(), pattern(5 * 1024 * 1024));
    const last = `/api/files/${fileId}/chunks/1`;
    const good = chunks.get(last)!;
    const tampered = good.slice();
    tampered[40]! ^= 1;
    chunks.set(last, tampered);
    await expect(downloadFile(http, folder(), fileId)).rejects.toMatchObject({
      code: 'DECRYPT_FAILED',
      message: 'File chunk failed authentication',
    });
    chunks.set(last, good);
    const record = records.get(fileId)!;
    records.set(fileId, { ...record, chunkCount: 1, size: 4 * 1024 * 1024 + chunkOverhead });
    await expect(downloadFile(http, folder(), fileId)).rejects.toMatchObject({ code: 'TRUNCATED' });
  });
});

describe('plainSizeOf', () => {
  it.each([
    [{ size: 17, chunkCount: 1 }, 0],
    [{ size: 4 * 1024 * 1024 + 17, chunkCount: 1 }, 4 * 1024 * 1024],
    [{ size: 4 * 1024 * 1024 + 18 + 17, chunkCount: 2 }, 4 * 1024 * 1024 + 1],
    [{ size: 16, chunkCount: 1 }, null],
    [{ size: 100, chunkCount: 2 }, null],
    [{ size: 17, chunkCount: 0 }, null],
    [{ size: '17', chunkCount: 1 }, null],
  ])('%j holds %s plain bytes', (record, plain) => expect(plainSizeOf(record)).toBe(plain));
});
