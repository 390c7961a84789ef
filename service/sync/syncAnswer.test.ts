import { beforeEach, describe, expect, it } from 'vitest';
import type { ServiceContext } from '../context';
import { openDatabase, type Db } from '../db/schema';
import { createVaultStore, type VaultStore } from '../vaults/vaultStore';
import { createSyncAnswers, parseCursor } from './syncAnswer';

let db: Db;
let store: VaultStore;
let answers: ReturnType<typeof createSyncAnswers>;

function addAccount(id: string): void {
  db.prepare(
    `INSERT INTO accounts (id, email, auth_hash, record, role, totp_secret, created_at) VALUES (?, ?, 'h', '{}', 'admin', x'00', 0)`,
  ).run(id, `${id}@example.com`);
}

/** Shares one of Ann's folders with Bo, as the sharing routes will. */
function share(folderId: string, access: 'read' | 'write' | 'fill'): void {
  db.prepare(
    `INSERT INTO folder_shares (folder_id, account_id, sealed_folder_key, access, shared_by, seq) VALUES (?, 'bo', 'v1.sealed', ?, 'ann@example.com', ?)`,
  ).run(folderId, access, store.clock.tick());
}

const folder = (id: string, vaultId: string, parentId?: string) => ({
  id,
  vaultId,
  wrappedFolderKey: `v1.fk-${id}`,
  encryptedName: `v1.fn-${id}`,
  vaultKeyVersion: 1,
  ...(parentId ? { parentId } : {}),
});
const write = (id: string, folderId: string, version: number) => ({
  id,
  folderId,
  ciphertext: `v1.${id}.${version}`,
  version,
  keyVersion: 1,
});
const ids = (records: readonly { id?: unknown; folderId?: unknown }[]) =>
  records.map((record) => record.id ?? record.folderId);

beforeEach(() => {
  db = openDatabase(':memory:');
  const context = { db, now: () => 0 } as unknown as ServiceContext;
  store = createVaultStore(context);
  answers = createSyncAnswers(context, store.clock);
  for (const id of ['ann', 'bo']) addAccount(id);
  store.createVault('ann', {
    id: 'home',
    kind: 'personal',
    encryptedName: 'v1.n',
    keyWrapped: 'v1.k',
  });
  store.createFolder('ann', folder('f1', 'home'));
  store.createFolder('ann', folder('f2', 'home', 'f1'));
  store.putItem('ann', write('i1', 'f1', 0));
  store.putItem('ann', write('i2', 'f2', 0));
});

describe('sync answers', () => {
  it('gives the full state from cursor 0 and only later changes after it', () => {
    const full = answers.since('ann', '0');
    expect(full).toMatchObject({ reset: true, cursor: '5', prefs: false });
    expect(full.vaults).toEqual([
      {
        id: 'home',
        kind: 'personal',
        role: 'owner',
        keyVersion: 1,
        keyWrapped: 'v1.k',
        encryptedName: 'v1.n',
        locked: false,
      },
    ]);
    expect(full.folders).toEqual([
      {
        id: 'f1',
        vaultId: 'home',
        parentId: null,
        wrappedFolderKey: 'v1.fk-f1',
        encryptedName: 'v1.fn-f1',
        keyVersion: 1,
      },
      {
        id: 'f2',
        vaultId: 'home',
        parentId: 'f1',
        wrappedFolderKey: 'v1.fk-f2',
        encryptedName: 'v1.fn-f2',
        keyVersion: 1,
      },
    ]);
    expect(full.items).toEqual([
      { id: 'i1', folderId: 'f1', version: 1, ciphertext: 'v1.i1.0' },
      { id: 'i2', folderId: 'f2', version: 1, ciphertext: 'v1.i2.0' },
    ]);

    store.putItem('ann', write('i1', 'f1', 1));
    store.deleteItem('ann', 'i2');
    const later = answers.since('ann', full.cursor);
    expect(later).toMatchObject({
      tombstones: [{ kind: 'item', id: 'i2' }],
      vaults: [],
      folders: [],
      items: [{ id: 'i1', version: 2 }],
      cursor: '7',
    });
    expect(later).not.toHaveProperty('reset');
    expect(answers.since('ann', later.cursor)).toMatchObject({
      tombstones: [],
      items: [],
      cursor: '7',
    });
  });

  it.each([['abc'], ['-1'], ['99'], [null], ['1e3']])(
    'answers the cursor %j with the full state',
    (cursor) => {
      expect(answers.since('ann', cursor)).toMatchObject({ reset: true, cursor: '5' });
    },
  );

  it('reads cursors as whole numbers up to the current one', () => {
    expect([
      parseCursor('3', 5),
      parseCursor('5', 5),
      parseCursor('6', 5),
      parseCursor(' 3', 5),
    ]).toEqual([3, 5, 0, 0]);
  });

  it('tells of deleted folders and changed preferences', () => {
    const { cursor } = answers.since('ann', '0');
    store.deleteFolder('ann', 'f1');
    db.prepare(`INSERT INTO sealed_prefs (account_id, sealed, seq) VALUES ('ann', 'v1.p', ?)`).run(
      store.clock.tick(),
    );
    expect(answers.since('ann', cursor)).toMatchObject({
      tombstones: [
        { kind: 'folder', id: 'f2' },
        { kind: 'folder', id: 'f1' },
      ],
      prefs: true,
    });
    expect(answers.since('bo', cursor)).toMatchObject({ tombstones: [], prefs: false });
  });

  it('gives another account nothing of the vault', () => {
    expect(answers.since('bo', '0')).toMatchObject({
      vaults: [],
      folders: [],
      shared: [],
      items: [],
      files: [],
    });
  });
});

describe('shared folders', () => {
  it('brings a new share with everything already in it, and its access', () => {
    const { cursor } = answers.since('bo', '0');
    share('f2', 'read');
    const answer = answers.since('bo', cursor);
    expect(answer.shared).toEqual([
      {
        folderId: 'f2',
        sealedFolderKey: 'v1.sealed',
        encryptedName: 'v1.fn-f2',
        keyVersion: 1,
        access: 'read',
        sharedBy: 'ann@example.com',
        parentId: null,
      },
    ]);
    expect(ids(answer.items)).toEqual(['i2']);
    expect(store.listItems('bo', 'f2')).toMatchObject({ access: 'read', items: [{ id: 'i2' }] });
  });

  it.each([
    ['read', 403],
    ['fill', 403],
    ['write', 200],
  ] as const)('lets a grantee with %s access write %s', (access, status) => {
    share('f1', access);
    const tried = () => store.putItem('bo', write('i1', 'f1', 1));
    if (status === 200) expect(tried()).toEqual({ version: 2 });
    else expect(tried).toThrow(expect.objectContaining({ status, code: 'read_only' }));
    expect(() => store.deleteFolder('bo', 'f1')).toThrow(expect.objectContaining({ status: 403 }));
  });

  it('names the parent only when it is shared too', () => {
    share('f1', 'read');
    share('f2', 'read');
    expect(
      answers.since('bo', '0').shared.map((record) => [record.folderId, record.parentId]),
    ).toEqual([
      ['f1', null],
      ['f2', 'f1'],
    ]);
  });

  it('tells a grantee that an item moved out of its reach is gone, and that a deleted folder is no longer shared', () => {
    share('f2', 'write');
    const { cursor } = answers.since('bo', '0');
    store.putItem('ann', write('i2', 'f1', 1));
    expect(answers.since('bo', cursor)).toMatchObject({
      tombstones: [{ kind: 'item', id: 'i2' }],
      items: [],
    });
    expect(answers.since('ann', cursor)).toMatchObject({
      tombstones: [],
      items: [{ id: 'i2', folderId: 'f1' }],
    });
    store.deleteFolder('ann', 'f2');
    expect(answers.since('bo', cursor)).toMatchObject({
      tombstones: [
        { kind: 'item', id: 'i2' },
        { kind: 'share', id: 'f2' },
      ],
    });
  });
});
