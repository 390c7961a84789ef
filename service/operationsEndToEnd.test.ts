import { randomFillSync } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ApiError, createHttp, type CookieClient } from '../web/core/api';
import { createAccountKeys } from '../web/core/crypto';
import { fastKdf, weak } from '../web/core/crypto/testing';
import {
  addDocumentVersion,
  createDocument,
  createFolder,
  defaultFolders,
  downloadFile,
  ensurePersonalVault,
  getReminder,
  listFolders,
  listItems,
  listVaults,
  moveItemWithFiles,
  removeVaultPassword,
  renameFolder,
  renameVault,
  restoreDocumentVersion,
  saveItem,
  setDestroyAfter,
  setFolderKeep,
  setReminder,
  setVaultPassword,
  uploadFile,
  type OpsFolder,
  type OpsSession,
} from '../web/core/operations';
import { failureOf } from './testing/accounts';
import {
  authenticatorCode,
  cookieJarFetch,
  startTestService,
  type TestService,
} from './testing/testService';

const MiB = 1024 * 1024;

let service: TestService;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

interface Sent {
  method: string;
  path: string;
  bytes: number;
  json?: Record<string, unknown>;
}

/**
 * Signs up with real keys. Every request is recorded; `refuse` may answer one
 * in place of the service.
 */
async function account(email: string) {
  const jar = cookieJarFetch();
  const sent: Sent[] = [];
  let refuse: (entry: Sent) => Response | undefined = () => undefined;
  const fetch = async (url: string, init: RequestInit = {}) => {
    const body = init.body;
    const entry: Sent = {
      method: init.method ?? 'GET',
      path: new URL(url).pathname,
      bytes: body instanceof Uint8Array ? body.length : typeof body === 'string' ? body.length : 0,
      ...(typeof body === 'string' ? { json: JSON.parse(body) as Record<string, unknown> } : {}),
    };
    sent.push(entry);
    return refuse(entry) ?? jar.fetch(url, init);
  };
  const http: CookieClient = createHttp({ base: service.url, fetch });
  const { record, authKey, session } = await createAccountKeys(
    'a long enough password',
    fastKdf,
    weak,
  );
  const { totpSecret } = await http.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey,
    record,
  });
  await http.post('/api/signup/totp', { code: authenticatorCode(totpSecret, service.now()) });
  service.advance(30_000);
  const ops: OpsSession = {
    vmk: session.vmk,
    keyPair: session.keyPair,
    me: { record: { publicKey: record.publicKey } },
    vaultKeys: new Map(),
  };
  const vaults = await ensurePersonalVault(http, ops);
  const vault = vaults.find((entry) => entry.kind === 'personal')!;
  const folders = await listFolders(http, vault);
  return {
    http,
    session: ops,
    vault,
    folders,
    sent,
    /** What was sent since the last call. */
    take(): Sent[] {
      return sent.splice(0);
    },
    refuseWith(rule: (entry: Sent) => Response | undefined) {
      refuse = rule;
    },
  };
}

type Account = Awaited<ReturnType<typeof account>>;
let ann: Account;
let bo: Account;
let letters: OpsFolder;
beforeAll(async () => {
  ann = await account('ann@example.com');
  bo = await account('bo@example.com');
  letters = ann.folders.find((folder) => folder.name === 'Letters')!;
});

function pattern(size: number): Uint8Array {
  const bytes = new Uint8Array(size);
  for (let index = 0; index < size; index += 1) bytes[index] = (index * 31 + 7) & 0xff;
  return bytes;
}
/** Byte for byte; far quicker than a deep comparison of large arrays. */
const sameBytes = (a: Uint8Array, b: Uint8Array): boolean =>
  Buffer.from(a.buffer, a.byteOffset, a.length).equals(
    Buffer.from(b.buffer, b.byteOffset, b.length),
  );
const filesInSync = async (http: CookieClient) =>
  (await http.get<{ files: { id: string }[] }>('/api/sync?since=0')).files.map((file) => file.id);

describe('a new account', () => {
  it('gets a personal vault with the default folders, in natural order', async () => {
    expect(ann.vault).toMatchObject({
      name: 'My vault',
      role: 'owner',
      createdByMe: true,
      destroyAfter: null,
      destroyGraceMinutes: 0,
    });
    expect(ann.folders.map((folder) => folder.name)).toEqual(
      [...defaultFolders].sort((a, b) => a.localeCompare(b)),
    );
    await expect(ensurePersonalVault(ann.http, ann.session)).resolves.toHaveLength(1);
  });
});

describe('files', { timeout: 60_000 }, () => {
  it.each([
    ['an empty file', 0, [17]],
    ['exactly 4 MiB', 4 * MiB, [4 * MiB + 17]],
    ['4 MiB and one byte', 4 * MiB + 1, [4 * MiB + 17, 18]],
  ])('uploads %s in the right chunks and reads it back', async (_, size, chunks) => {
    const data = pattern(size);
    ann.take();
    const progress: number[] = [];
    const { fileId } = await uploadFile(ann.http, letters, data, {
      onProgress: (done) => progress.push(done),
    });
    const sent = ann.take();
    expect(sent[0]!.json).toMatchObject({
      size: size + 17 * chunks.length,
      chunkCount: chunks.length,
      keyVersion: 1,
    });
    expect(
      sent.filter((entry) => entry.path.includes('/chunks/')).map((entry) => entry.bytes),
    ).toEqual(chunks);
    expect(progress).toEqual(chunks.map((__, index) => (index + 1) / chunks.length));
    expect(sameBytes(await downloadFile(ann.http, letters, fileId), data)).toBe(true);
  });

  it('round-trips a 20 MiB file byte for byte', async () => {
    const data = randomFillSync(new Uint8Array(20 * MiB));
    const { fileId, size } = await uploadFile(ann.http, letters, new Blob([data]));
    expect(size).toBe(20 * MiB);
    expect(sameBytes(await downloadFile(ann.http, letters, fileId), data)).toBe(true);
  });

  it('cleans up an upload the service broke off, and never shows it', async () => {
    const before = await filesInSync(ann.http);
    ann.take();
    ann.refuseWith((entry) =>
      entry.path.endsWith('/chunks/1')
        ? new Response('{"error":"internal"}', {
            status: 500,
            headers: { 'content-type': 'application/json' },
          })
        : undefined,
    );
    const failure = await failureOf(uploadFile(ann.http, letters, pattern(4 * MiB + 10)));
    ann.refuseWith(() => undefined);
    expect(failure).toMatchObject({ status: 500, code: 'internal' });
    const sent = ann.take();
    const fileId = sent.find((entry) => entry.method === 'POST' && entry.path.endsWith('/files'))!
      .json!.id as string;
    expect(sent.at(-1)).toMatchObject({ method: 'DELETE', path: `/api/files/${fileId}` });
    expect(await failureOf(ann.http.post(`/api/files/${fileId}/commit`))).toMatchObject({
      status: 404,
    });
    expect(await filesInSync(ann.http)).toEqual(before);
  });

  it('shows a file only once it is committed, and only when all of it is there', async () => {
    const header = Buffer.alloc(24).toString('base64url');
    await ann.http.post(`/api/folders/${letters.id}/files`, {
      id: 'half',
      wrappedFileKey: 'v1.k',
      header,
      keyVersion: 1,
      size: 4 * MiB + 40,
      chunkCount: 2,
    });
    await ann.http.putBytes('/api/files/half/chunks/0', new Uint8Array(4 * MiB + 17));
    expect(await failureOf(ann.http.get('/api/files/half'))).toMatchObject({ status: 404 });
    expect(await failureOf(ann.http.post('/api/files/half/commit'))).toMatchObject({
      status: 409,
      code: 'incomplete_file',
    });
    expect(await filesInSync(ann.http)).not.toContain('half');
    await ann.http.putBytes('/api/files/half/chunks/1', new Uint8Array(23));
    await ann.http.post('/api/files/half/commit');
    expect(await filesInSync(ann.http)).toContain('half');
    expect(
      await failureOf(ann.http.putBytes('/api/files/half/chunks/1', new Uint8Array(23))),
    ).toMatchObject({ status: 409, code: 'file_committed' });
  });

  it.each([
    ['a size that does not fit the chunks', { size: 17, chunkCount: 2 }],
    ['a short header', { header: 'AAAA' }],
  ])('refuses %s', async (_, change) => {
    const body = {
      id: 'bad',
      wrappedFileKey: 'v1.k',
      header: Buffer.alloc(24).toString('base64url'),
      keyVersion: 1,
      size: 17,
      chunkCount: 1,
      ...change,
    };
    expect(await failureOf(ann.http.post(`/api/folders/${letters.id}/files`, body))).toMatchObject({
      status: 400,
    });
  });
});

describe('documents', () => {
  const file = (name: string, size: number) => ({ name, type: 'text/plain', data: pattern(size) });
  const exists = async (fileId: string) =>
    (await failureOf(ann.http.get(`/api/files/${fileId}`))) === 'no failure';

  it('keeps versions within the folder keep, and a restore evicts nothing', async () => {
    const folder = await setFolderKeep(
      ann.http,
      await createFolder(ann.http, ann.vault, 'Contracts'),
      3,
    );
    let doc = await createDocument(ann.http, folder, file('lease.txt', 10));
    const first = doc.value.attachments[0]!.fileId;
    doc = await addDocumentVersion(ann.http, folder, doc, { data: pattern(11) });
    doc = await addDocumentVersion(ann.http, folder, doc, { data: pattern(12) });
    expect(doc.value.versions).toHaveLength(2);
    const oldest = doc.value.versions![1]!.fileId;
    expect(oldest).toBe(first);
    doc = await addDocumentVersion(ann.http, folder, doc, { data: pattern(13) });
    expect(await exists(first)).toBe(false);
    const restoring = doc.value.versions![1]!.fileId;
    const restored = await restoreDocumentVersion(ann.http, folder, doc, restoring);
    expect(restored.value.attachments[0]).toMatchObject({ fileId: restoring, name: 'lease.txt' });
    expect(restored.value.versions).toHaveLength(2);
    for (const id of [...restored.value.attachments, ...restored.value.versions!].map(
      (entry) => entry.fileId,
    ))
      expect(await exists(id)).toBe(true);
  });

  it('deletes the upload again when the item cannot be saved, and the new item when attaching fails', async () => {
    const folder = await createFolder(ann.http, ann.vault, 'Refused');
    ann.take();
    ann.refuseWith((entry) =>
      entry.method === 'PUT' && entry.path.startsWith('/api/items/') && entry.json?.version === 1
        ? new Response(null, { status: 503 })
        : undefined,
    );
    const failure = await failureOf(createDocument(ann.http, folder, file('lost.txt', 7)));
    ann.refuseWith(() => undefined);
    expect(failure).toMatchObject({ status: 503, code: 'http_503' });
    const sent = ann.take();
    const fileId = sent.find((entry) => entry.path.endsWith('/files'))!.json!.id as string;
    const itemId = sent
      .find((entry) => entry.path.startsWith('/api/items/'))!
      .path.split('/')
      .at(-1);
    expect(sent.filter((entry) => entry.method === 'DELETE').map((entry) => entry.path)).toEqual([
      `/api/files/${fileId}`,
      `/api/items/${itemId}`,
    ]);
    expect((await listItems(ann.http, folder)).items).toEqual([]);
    expect(await exists(fileId)).toBe(false);
  });

  it('refuses to read items under a folder key that was replaced', async () => {
    expect(await failureOf(listItems(ann.http, { ...letters, keyVersion: 2 }))).toMatchObject({
      status: 409,
      code: 'stale_key',
    });
  });

  it('with keep 1 evicts the old file at once', async () => {
    const folder = await setFolderKeep(
      ann.http,
      await createFolder(ann.http, ann.vault, 'Scans'),
      1,
    );
    const doc = await createDocument(ann.http, folder, file('scan.txt', 5));
    const next = await addDocumentVersion(ann.http, folder, doc, { data: pattern(6) });
    expect(next.value).not.toHaveProperty('versions');
    expect(await exists(doc.value.attachments[0]!.fileId)).toBe(false);
    const [listed] = (await listFolders(ann.http, ann.vault)).filter(
      (entry) => entry.id === folder.id,
    );
    expect(listed).toMatchObject({ name: 'Scans', keep: 1 });
  });

  it('moves an item with copies of its files and its reminder', async () => {
    const from = await createFolder(ann.http, ann.vault, 'Inbox');
    const to = await createFolder(ann.http, ann.vault, 'Archive');
    let doc = await createDocument(ann.http, from, file('bill.txt', 20));
    doc = await addDocumentVersion(ann.http, from, doc, { data: pattern(21) });
    const reminder = { email: 'ann@example.com', expiresOn: '2031-05-01', leadDays: 14 };
    await setReminder(ann.http, doc.id, reminder);
    const moved = await moveItemWithFiles(ann.http, from, doc, to);
    expect((await listItems(ann.http, from)).items).toEqual([]);
    const [listed] = (await listItems(ann.http, to)).items;
    expect(listed).toMatchObject({ id: moved.id, value: { title: 'bill.txt' } });
    expect(await downloadFile(ann.http, to, listed!.value.attachments[0]!.fileId)).toEqual(
      pattern(21),
    );
    expect(await downloadFile(ann.http, to, listed!.value.versions![0]!.fileId)).toEqual(
      pattern(20),
    );
    await expect(getReminder(ann.http, moved.id)).resolves.toEqual(reminder);
    for (const id of [...doc.value.attachments, ...doc.value.versions!].map(
      (entry) => entry.fileId,
    ))
      expect(await exists(id)).toBe(false);
  });
});

describe('vault settings', () => {
  it('sets and removes a vault password; the listing names the locked vault from the master key', async () => {
    const locked = await setVaultPassword(
      ann.http,
      ann.session,
      ann.vault,
      'vault pw',
      fastKdf,
      weak,
    );
    expect(ann.session.vaultKeys!.has(ann.vault.id)).toBe(true);
    ann.session.vaultKeys!.clear();
    expect((await listVaults(ann.http, ann.session))[0]).toMatchObject({
      name: 'My vault',
      locked: true,
      key: null,
    });
    await renameVault(ann.http, { ...locked, key: ann.vault.key }, 'Home', ann.session);
    expect((await listVaults(ann.http, ann.session))[0]).toMatchObject({ name: 'Home', key: null });
    const failure = await failureOf(
      removeVaultPassword(ann.http, ann.session, locked, 'not it', weak),
    );
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 403, code: 'wrong_vault_password' });
    const open = await removeVaultPassword(ann.http, ann.session, locked, 'vault pw', weak);
    expect(open).not.toHaveProperty('lockKdf');
    const [listed] = await listVaults(ann.http, ann.session);
    expect(listed).toMatchObject({ name: 'Home' });
    expect(listed).not.toHaveProperty('locked');
    expect(listed!.key).toEqual(ann.vault.key);
  });

  it('sets and clears a self-destruct time', async () => {
    const at = '2031-01-01T00:00:00.000Z';
    await setDestroyAfter(ann.http, ann.vault, at, 60);
    expect((await listVaults(ann.http, ann.session))[0]).toMatchObject({
      destroyAfter: at,
      destroyGraceMinutes: 60,
      destroyPendingAt: null,
    });
    await expect(setDestroyAfter(ann.http, ann.vault)).resolves.toMatchObject({
      destroyAfter: null,
      destroyGraceMinutes: 0,
    });
    expect((await listVaults(ann.http, ann.session))[0]).toMatchObject({
      destroyAfter: null,
      destroyGraceMinutes: 0,
    });
  });

  it('renames and moves folders, never under themselves', async () => {
    const parent = await createFolder(ann.http, ann.vault, 'Parent');
    const child = await createFolder(ann.http, ann.vault, 'Child', parent.id);
    await renameFolder(ann.http, child, 'Renamed');
    expect(
      await failureOf(
        ann.http.put(`/api/folders/${parent.id}`, { keyVersion: 1, parentId: child.id }),
      ),
    ).toMatchObject({ status: 409, code: 'folder_cycle' });
    await ann.http.put(`/api/folders/${child.id}`, { keyVersion: 1, parentId: null });
    const listed = (await listFolders(ann.http, ann.vault)).find(
      (folder) => folder.id === child.id,
    );
    expect(listed).toMatchObject({ name: 'Renamed', parentId: null });
  });
});

describe('access', () => {
  it("keeps another account away from the first one's vaults, folders, files and reminders", async () => {
    const { fileId } = await uploadFile(ann.http, letters, pattern(3));
    const item = await saveItem(ann.http, letters, {
      value: { type: 'note', title: 'n', fields: {}, attachments: [] },
    });
    await setReminder(ann.http, item.id, {
      email: 'ann@example.com',
      expiresOn: '2031-01-01',
      leadDays: 1,
    });
    const refusals = await Promise.all(
      [
        bo.http.get(`/api/files/${fileId}`),
        bo.http.get(`/api/files/${fileId}/chunks/0`),
        bo.http.del(`/api/files/${fileId}`),
        bo.http.get(`/api/items/${item.id}/reminder`),
        bo.http.put(`/api/items/${item.id}/reminder`, {
          email: 'bo@example.com',
          expiresOn: '2031-01-01',
          leadDays: 1,
        }),
        bo.http.put(`/api/vaults/${ann.vault.id}`, { encryptedName: 'v1.x', keyVersion: 1 }),
        bo.http.put(`/api/vaults/${ann.vault.id}/destroy-after`, { at: null }),
        bo.http.del(`/api/vaults/${ann.vault.id}`),
        bo.http.get(`/api/vaults/${ann.vault.id}/folders`),
        bo.http.put(`/api/folders/${letters.id}`, { keyVersion: 1, encryptedName: 'v1.x' }),
        bo.http.post(`/api/folders/${letters.id}/files`, {
          id: 'bo-file',
          wrappedFileKey: 'v1.k',
          header: Buffer.alloc(24).toString('base64url'),
          keyVersion: 1,
          size: 17,
          chunkCount: 1,
        }),
      ].map(failureOf),
    );
    expect(refusals.map((error) => (error as ApiError).status)).toEqual(
      Array(refusals.length).fill(404),
    );
    expect(await downloadFile(ann.http, letters, fileId)).toEqual(pattern(3));
  });
});
