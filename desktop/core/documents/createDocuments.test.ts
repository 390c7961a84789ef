import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { accountWithKeys } from '../../../service/testing/devices';
import { startTestService, type TestService } from '../../../service/testing/testService';
import { login, signedInCore, withSharedFolder } from '../testing';
import { encodeBase64 } from './base64';

let service: TestService;
let emails = 0;
const email = () => `docs${++emails}@example.com`;
beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

const march5 = Date.parse('2024-03-05T10:00:00.000Z');

const ok = <T>(reply: { ok: boolean; value?: unknown }): T => {
  expect(reply).toMatchObject({ ok: true });
  return reply.value as T;
};
const failed = (status: number, code: string) => ({ ok: false, error: { status, code } });
const bytesOf = (size: number, seed = 1) =>
  Uint8Array.from({ length: size }, (_, i) => (i * 31 + seed) % 256);
const headerName = (options: unknown) =>
  decodeURIComponent((options as { headers: Record<string, string> }).headers['x-name']!);

/** A core whose document commands save, open and read as the program would, each call logged. */
async function documentsCore(setup: { fetch?: typeof globalThis.fetch } = {}) {
  const made = await signedInCore({ service, email: email(), now: () => march5, ...setup });
  const { commands } = made;
  const saved: { name: string; bytes: Uint8Array }[] = [];
  let edited: Uint8Array = new Uint8Array();
  let changed = false;
  commands.answer('save_download', (bytes, options) => {
    saved.push({ name: headerName(options), bytes: bytes as Uint8Array });
    return `/home/ann/Downloads/${headerName(options)}`;
  });
  commands.answer('open_document', (_bytes, options) => {
    const { headers } = options as { headers: Record<string, string> };
    const name = decodeURIComponent(headers['x-name']!);
    return { dir: '/tmp/doc-1', path: `/tmp/doc-1/${name}`, app: headers['x-with'], changed };
  });
  commands.answer('read_document', () => edited);
  commands.answer('stat_document', () => [5, 1_700_000_000_000]);
  commands.answer('plumewick_available', () => true);
  const open = await made.core.ensureOpen();
  return {
    ...made,
    client: open.client,
    saved,
    edit(bytes: Uint8Array, isChanged = true) {
      edited = bytes;
      changed = isChanged;
    },
  };
}

describe('items of the whole vault', () => {
  it('keeps a 100,000-byte attachment byte for byte', async () => {
    const { core, client, saved } = await documentsCore();
    const folderId = await client.ensureBaseList('Home');
    const id = ok<string>(
      await core.handle({ type: 'vaultSave', folderId, kind: 'note', title: 'Scan' }),
    );
    await client.sync();
    const bytes = bytesOf(100_000);
    const data = encodeBase64(bytes);
    expect(
      ok(await core.handle({ type: 'vaultAttach', id, name: 'scan.bin', mime: 'x/y', data })),
    ).toEqual({ id });
    const item = ok<{ attachments: { fileId: string; name: string; size: number }[] }>(
      await core.handle({ type: 'vaultItem', id }),
    );
    expect(item.attachments).toEqual([
      expect.objectContaining({ name: 'scan.bin', type: 'x/y', size: 100_000 }),
    ]);
    const fileId = item.attachments[0]!.fileId;
    const file = ok<{ data: string; size: number }>(
      await core.handle({ type: 'vaultFile', id, fileId }),
    );
    expect(file).toMatchObject({ name: 'scan.bin', type: 'x/y', size: 100_000 });
    expect(file.data).toBe(Buffer.from(bytes).toString('base64'));
    expect(ok(await core.handle({ type: 'vaultFileSave', id, fileId }))).toEqual({
      name: 'scan.bin',
      savedTo: '/home/ann/Downloads/scan.bin',
    });
    expect(Buffer.from(saved[0]!.bytes).equals(Buffer.from(bytes))).toBe(true);

    expect(await core.handle({ type: 'vaultAttach', id, name: 'x', data: 'a b=' })).toEqual(
      failed(400, 'bad_request'),
    );
    expect(ok(await core.handle({ type: 'vaultDetach', id, fileId }))).toEqual({ id });
    expect(await core.handle({ type: 'vaultFile', id, fileId })).toEqual(failed(404, 'not_found'));
  });

  it('lists typed items in the tree and saves their fields as texts', async () => {
    const { core, client } = await documentsCore();
    const folderId = await client.ensureBaseList('Home');
    await client.ensureBaseList('Passwords');
    const card = ok<string>(
      await core.handle({
        type: 'vaultSave',
        folderId,
        kind: 'bank',
        title: ' Account 10 ',
        fields: { holder: 'Ann', number: 1234 },
        custom: [
          { name: 'PIN', value: 42, hidden: true },
          { name: ' ', value: 'dropped' },
        ],
      }),
    );
    await core.handle({ type: 'vaultSave', folderId, title: 'Account 2' });
    await client.save({ folderId, value: login('Mail', { password: 'x' }) });
    await client.sync();
    const tree = ok<{ vaults: { name: string }[]; items: { title: string; sub: string }[] }>(
      await core.handle({ type: 'vaultTree' }),
    );
    expect(tree.vaults.map((vault) => vault.name)).toEqual(['Home']);
    expect(tree.items).toEqual([
      expect.objectContaining({ title: 'Account 2', type: 'note', sub: '' }),
      expect.objectContaining({ id: card, title: 'Account 10', type: 'bank', sub: '1234' }),
    ]);
    const item = ok<{
      fields: { key: string; value: string }[];
      custom: unknown;
      canEdit: boolean;
    }>(await core.handle({ type: 'vaultItem', id: card }));
    expect(item).toMatchObject({ typeLabel: 'Bank account', canEdit: true, newer: false });
    expect(item.fields.find((field) => field.key === 'number')?.value).toBe('1234');
    expect(item.custom).toEqual([{ name: 'PIN', value: '42', hidden: true }]);
    expect(await core.handle({ type: 'vaultSave', folderId, title: '' })).toEqual(
      failed(400, 'bad_request'),
    );
  });
});

describe('moving and reminders', () => {
  it('moves an item with its file to another list and keeps its reminder', async () => {
    const { core, client } = await documentsCore();
    const from = await client.ensureBaseList('Home');
    const to = await client.createFolder({ name: 'Archive', parentId: from });
    const id = ok<string>(await core.handle({ type: 'vaultSave', folderId: from, title: 'Deed' }));
    await client.sync();
    const data = encodeBase64(bytesOf(5000, 3));
    ok(await core.handle({ type: 'vaultAttach', id, name: 'deed.pdf', data }));
    expect(ok(await core.handle({ type: 'reminderGet', id }))).toBeNull();
    const reminder = { email: 'ann@example.com', expiresOn: '2031-05-01', leadDays: 14 };
    expect(ok(await core.handle({ type: 'reminderSet', id, reminder }))).toEqual({ ok: true });

    expect(ok(await core.handle({ type: 'vaultMove', id, folderId: from }))).toEqual({ id });
    const moved = ok<{ id: string }>(await core.handle({ type: 'vaultMove', id, folderId: to }));
    expect(moved.id).not.toBe(id);
    expect(await core.handle({ type: 'vaultItem', id })).toEqual(failed(404, 'not_found'));
    const item = ok<{ folderId: string; attachments: { fileId: string }[] }>(
      await core.handle({ type: 'vaultItem', id: moved.id }),
    );
    expect(item.folderId).toBe(to);
    const file = ok<{ data: string }>(
      await core.handle({ type: 'vaultFile', id: moved.id, fileId: item.attachments[0]!.fileId }),
    );
    expect(file.data).toBe(data);
    expect(ok(await core.handle({ type: 'reminderGet', id: moved.id }))).toEqual(reminder);
  });
});

describe('fill-only items', () => {
  it('show and copy neither the password nor hidden custom values', async () => {
    const account = await accountWithKeys(service, email());
    const shared = await withSharedFolder(account);
    await shared.addItem(
      'router',
      login(
        'Router',
        { username: 'admin', password: 'hunter2', notes: '' },
        {
          custom: [
            { name: 'PIN', value: '1234', hidden: true },
            { name: 'Room', value: 'hall', hidden: false },
          ],
        },
      ),
    );
    const { core, commands } = await signedInCore({ service, account, fetch: shared.fetch });
    await (await core.ensureOpen()).client.sync();
    const item = ok<{
      fields: { key: string; value: string }[];
      custom: unknown;
      canEdit: boolean;
    }>(await core.handle({ type: 'vaultItem', id: 'router' }));
    expect(item.fields.find((field) => field.key === 'password')?.value).toBe('');
    expect(item.fields.find((field) => field.key === 'username')?.value).toBe('admin');
    expect(item.custom).toEqual([
      { name: 'PIN', value: '', hidden: true },
      { name: 'Room', value: 'hall', hidden: false },
    ]);
    expect(item.canEdit).toBe(false);
    expect(JSON.stringify(item)).not.toMatch(/hunter2|1234/);

    for (const field of ['password', 'custom:0', 'custom:7', 'nothing'])
      expect(await core.handle({ type: 'vaultCopy', id: 'router', field })).toEqual(
        failed(403, 'not_allowed'),
      );
    for (const field of ['username', 'custom:1', 'notes'])
      expect([field, await core.handle({ type: 'vaultCopy', id: 'router', field })]).toEqual([
        field,
        { ok: true, value: { clearsIn: 30 } },
      ]);
    expect(commands.callsOf('clip_copy').map((call) => (call as { value: string }).value)).toEqual([
      'admin',
      'hall',
      '',
    ]);
    expect(
      await core.handle({ type: 'vaultSave', id: 'router', title: 'R', fields: { password: 'x' } }),
    ).toEqual(failed(403, 'read_only'));
  });
});

describe('document folders', () => {
  async function withDocument(name: string) {
    const made = await documentsCore();
    const { core, client } = made;
    const home = await client.ensureBaseList('Home');
    const vaultId = client.folders.find((folder) => folder.id === home)!.vaultId;
    const { id: folderId } = ok<{ id: string }>(
      await core.handle({ type: 'vaultFolderCreate', name: 'Papers', vaultId, kind: 'folder' }),
    );
    const data = encodeBase64(bytesOf(1000));
    expect(
      ok(await core.handle({ type: 'docUploadBytes', folderId, name, mime: 'x/doc', data })),
    ).toEqual({ uploaded: name });
    const docs = () =>
      core.handle({ type: 'docList', folderId }).then((reply) =>
        ok<{
          docs: { id: string; versions: { fileId: string; savedAt: string }[] }[];
          keep: number;
        }>(reply),
      );
    const { id } = (await docs()).docs[0]!;
    return { ...made, folderId, id, docs };
  }

  it('opens in the companion program: no change leaves no copy, an edit is kept as a version', async () => {
    const { core, commands, id, docs, edit, saved } = await withDocument('report.pdf');
    edit(new Uint8Array(), false);
    expect(ok(await core.handle({ type: 'docOpen', id, using: 'plumewick' }))).toEqual({
      app: 'plumewick',
      changed: false,
      path: null,
      name: 'report.pdf',
    });
    expect(commands.callsOf('discard_document')).toEqual([{ path: '/tmp/doc-1/report.pdf' }]);

    edit(bytesOf(2000, 7));
    const opened = ok<{ path: string }>(await core.handle({ type: 'docOpen', id }));
    expect(opened).toEqual({
      app: 'default',
      changed: true,
      path: '/tmp/doc-1/report.pdf',
      name: 'report.pdf',
    });
    expect(ok(await core.handle({ type: 'docStat', path: opened.path }))).toEqual({
      size: 5,
      mtime: 1_700_000_000_000,
    });
    expect(ok(await core.handle({ type: 'docKeepEdit', id, path: opened.path }))).toEqual({
      replaced: id,
    });
    expect(commands.callsOf('read_document')).toEqual([{ path: opened.path }]);
    expect(commands.callsOf('discard_document')).toHaveLength(2);
    const [doc] = (await docs()).docs;
    expect(doc).toMatchObject({ name: 'report.pdf', size: 2000, type: 'x/doc' });
    expect(doc!.versions).toEqual([
      { fileId: expect.any(String), size: 1000, savedAt: '2024-03-05T10:00:00.000Z' },
    ]);

    const fileId = doc!.versions[0]!.fileId;
    expect(ok(await core.handle({ type: 'docVersionDownload', id, fileId }))).toEqual({
      name: 'report (2024-03-05).pdf',
      savedTo: '/home/ann/Downloads/report (2024-03-05).pdf',
    });
    expect(Buffer.from(saved[0]!.bytes).equals(Buffer.from(bytesOf(1000)))).toBe(true);

    ok(await core.handle({ type: 'docDownload', id }));
    expect(saved[1]).toMatchObject({ name: 'report.pdf' });
    expect(Buffer.from(saved[1]!.bytes).equals(Buffer.from(bytesOf(2000, 7)))).toBe(true);
    expect(ok(await core.handle({ type: 'docDropEdit', path: '/tmp/x' }))).toEqual({});
    expect(ok(await core.handle({ type: 'docApps' }))).toEqual({ plumewick: true });
  });

  it('uploads a file object of the page as a new document and as a new version', async () => {
    const { core, id, folderId, docs } = await withDocument('report.pdf');
    const page = new File([bytesOf(300, 9)], 'summary.txt', { type: 'text/plain' });
    expect(ok(await core.handle({ type: 'docUpload', folderId, file: page }))).toEqual({
      uploaded: 'summary.txt',
    });
    const next = new File([bytesOf(40, 5)], 'report.pdf', { type: 'application/pdf' });
    expect(ok(await core.handle({ type: 'docNewVersion', id, file: next }))).toEqual({
      replaced: id,
    });
    expect((await docs()).docs).toEqual([
      expect.objectContaining({ name: 'report.pdf', size: 40, versions: [expect.anything()] }),
      expect.objectContaining({ name: 'summary.txt', size: 300, type: 'text/plain' }),
    ]);
    expect(await core.handle({ type: 'docUpload', folderId, file: 'not a file' })).toEqual(
      failed(400, 'bad_request'),
    );
  });

  it('names a dot file version after its whole name', async () => {
    const { core, id, docs, edit } = await withDocument('.profile');
    edit(bytesOf(10));
    ok(await core.handle({ type: 'docKeepEdit', id, path: '/tmp/doc-1/.profile' }));
    const fileId = (await docs()).docs[0]!.versions[0]!.fileId;
    expect(ok(await core.handle({ type: 'docVersionDownload', id, fileId }))).toMatchObject({
      name: '.profile (2024-03-05)',
    });
  });

  it('keeps as many versions as the folder says, restores, renames and removes', async () => {
    const { core, id, folderId, docs, edit } = await withDocument('plan.txt');
    for (const seed of [2, 3]) {
      edit(bytesOf(10 + seed, seed));
      ok(await core.handle({ type: 'docKeepEdit', id, path: '/tmp/doc-1/plan.txt' }));
    }
    expect((await docs()).docs[0]!.versions).toHaveLength(2);
    expect(await core.handle({ type: 'docSetKeep', folderId, keep: 11 })).toEqual(
      failed(400, 'bad_request'),
    );
    expect(ok(await core.handle({ type: 'docSetKeep', folderId, keep: 2 }))).toEqual({
      keep: 2,
      deleted: 1,
    });
    const listed = await docs();
    expect(listed.keep).toBe(2);
    const [version] = listed.docs[0]!.versions;
    expect(ok(await core.handle({ type: 'docRestore', id, fileId: version!.fileId }))).toEqual({
      restored: version!.fileId,
    });
    expect((await docs()).docs[0]).toMatchObject({ size: 12 });
    expect(await core.handle({ type: 'docRestore', id, fileId: 'nope' })).toEqual(
      failed(404, 'not_found'),
    );
    const [old] = (await docs()).docs[0]!.versions;
    expect(ok(await core.handle({ type: 'docVersionRemove', id, fileId: old!.fileId }))).toEqual({
      removed: old!.fileId,
    });
    expect(ok(await core.handle({ type: 'docRename', id, name: ' plan v2.txt ' }))).toEqual({
      renamed: 'plan v2.txt',
    });
    expect((await docs()).docs[0]).toMatchObject({ name: 'plan v2.txt', versions: [] });
    expect(await core.handle({ type: 'docRename', id, name: ' ' })).toEqual(
      failed(400, 'bad_request'),
    );
    expect(ok(await core.handle({ type: 'docRemove', id }))).toEqual({ removed: id });
    expect((await docs()).docs).toEqual([]);
  });
});
