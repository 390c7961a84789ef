import { beforeAll, describe, expect, it } from 'vitest';
import { ApiError, type ServiceClient } from '../api';
import {
  b64uEncode,
  decryptJson,
  encryptJson,
  newBoxKeyPair,
  newFolderKey,
  openSealed,
  randomKey,
  sealTo,
  type BoxKeyPair,
  type Bytes,
} from '../crypto';
import { expectCryptoError } from '../crypto/testing';
import {
  checkContactKey,
  createSharedSubfolder,
  listSharedWithMe,
  loadContactPins,
  lookupUser,
  markVerified,
  revokeFolderShare,
  revokeFolderTree,
  safetyCode,
  safetyCodeWith,
  shareFolder,
  shareFolderTree,
  type Person,
  type SharingSession,
} from '.';

interface Sent {
  method: string;
  path: string;
  body?: unknown;
}

/**
 * A service kept in memory: contact pins, folder shares, items and files of
 * folders. `answers` overrides a path; every request is recorded in `sent`.
 */
function fakeService() {
  const sent: Sent[] = [];
  const contacts = new Map<string, string>();
  const shares = new Map<string, Record<string, unknown>[]>();
  const items = new Map<string, { id: string; version: number; ciphertext: string }[]>();
  const keyVersions = new Map<string, number>();
  const answers = new Map<string, (body?: unknown) => unknown>();
  const people = new Map<string, Person>();
  const fail = (status: number, code: string) => {
    throw new ApiError(status, code);
  };
  function answer(method: string, path: string, body?: unknown): unknown {
    sent.push({ method, path, ...(body === undefined ? {} : { body }) });
    const custom = answers.get(`${method} ${path}`);
    if (custom) return custom(body);
    if (path === '/api/me/contacts')
      return {
        contacts: [...contacts].map(([contactId, sealedPin]) => ({ contactId, sealedPin })),
      };
    let match = /^\/api\/me\/contacts\/(.+)$/.exec(path);
    if (match && method === 'PUT') {
      contacts.set(match[1]!, (body as { sealedPin: string }).sealedPin);
      return {};
    }
    match = /^\/api\/folders\/([^/]+)\/(shares|items|files|rotate)$/.exec(path);
    if (match) {
      const [, folderId, what] = match as unknown as [string, string, string];
      const held = shares.get(folderId) ?? [];
      if (what === 'shares' && method === 'GET') return { shares: held };
      if (what === 'shares') {
        const share = body as { granteeId: string; access: string };
        if (held.some((each) => each.granteeId === share.granteeId)) fail(409, 'already_shared');
        const person = people.get(share.granteeId)!;
        shares.set(folderId, [
          ...held,
          { ...share, email: person.email, publicKey: person.publicKey, groupId: null },
        ]);
        return {};
      }
      if (what === 'items')
        return { keyVersion: keyVersions.get(folderId) ?? 1, items: items.get(folderId) ?? [] };
      if (what === 'files') return { files: [] };
      const rotation = body as { shares: { granteeId: string }[] };
      const kept = new Set(rotation.shares.map((share) => share.granteeId));
      shares.set(
        folderId,
        held.filter((share) => kept.has(share.granteeId as string)),
      );
      const keyVersion = (keyVersions.get(folderId) ?? 1) + 1;
      keyVersions.set(folderId, keyVersion);
      return { keyVersion };
    }
    if (path.startsWith('/api/vaults/') && path.endsWith('/folders') && method === 'POST')
      return {};
    return fail(404, 'not_found');
  }
  const http: ServiceClient = {
    get: async <T>(path: string) => answer('GET', path) as T,
    post: async <T>(path: string, body: unknown = {}) => answer('POST', path, body) as T,
    put: async <T>(path: string, body: unknown) => answer('PUT', path, body) as T,
    putBytes: async <T>(path: string) => answer('PUT', path) as T,
    del: async <T>(path: string) => answer('DELETE', path) as T,
  };
  return { http, sent, contacts, shares, items, keyVersions, answers, people };
}

let me: SharingSession;
let bo: Person & { keyPair: BoxKeyPair };
let cy: Person & { keyPair: BoxKeyPair };
const vaultKey = async () => randomKey();

async function personWithKeys(id: string, email: string) {
  const keyPair = await newBoxKeyPair();
  return { id, email, publicKey: await b64uEncode(keyPair.publicKey), keyPair };
}

beforeAll(async () => {
  const own = await personWithKeys('me-1', 'Me@Example.com');
  me = {
    vmk: await randomKey(),
    keyPair: own.keyPair,
    me: { id: own.id, email: own.email, record: { publicKey: own.publicKey } },
  };
  bo = await personWithKeys('bo-1', 'bo@example.com');
  cy = await personWithKeys('cy-1', 'cy@example.com');
});

async function folderOf(vault: Bytes, id: string, name: string, parentId: string | null = null) {
  const made = await newFolderKey(vault, id, name);
  return {
    id,
    vaultId: 'v1',
    name,
    parentId,
    key: made.folderKey,
    keyVersion: 1,
    kind: 'list' as const,
  };
}

describe('the key check', () => {
  it('pins a key unverified on first use, then accepts it without asking', async () => {
    const service = fakeService();
    await expect(checkContactKey(service.http, me, bo)).resolves.toMatchObject({
      id: bo.id,
      verified: false,
    });
    const pins = await loadContactPins(service.http, me);
    expect(pins.get(bo.id)).toEqual({ publicKey: bo.publicKey, verified: false });
    const puts = service.sent.filter((request) => request.method === 'PUT').length;
    await expect(checkContactKey(service.http, me, bo)).resolves.toMatchObject({ verified: false });
    expect(service.sent.filter((request) => request.method === 'PUT')).toHaveLength(puts);
    await expect(markVerified(service.http, me, bo)).resolves.toMatchObject({ verified: true });
    expect((await loadContactPins(service.http, me)).get(bo.id)?.verified).toBe(true);
  });

  it('refuses a changed key and sends nothing to that person', async () => {
    const service = fakeService();
    service.people.set(bo.id, bo);
    const folder = await folderOf(await vaultKey(), 'f1', 'Bills');
    await shareFolder(service.http, me, folder, bo, 'read');
    const swapped = { ...bo, publicKey: cy.publicKey };
    const before = service.sent.length;
    const failure = await shareFolder(
      service.http,
      me,
      { ...folder, id: 'f2' },
      swapped,
      'read',
    ).catch((error: unknown) => error);
    expect(failure).toMatchObject({
      name: 'KeyChangedError',
      code: 'KEY_CHANGED',
      email: bo.email,
      message: 'The security key for bo@example.com has changed',
    });
    expect(service.sent.slice(before).map((request) => request.method)).toEqual(['GET']);
  });

  it('keeps a pin the service altered out of the pins, and a key of 31 bytes out of the check', async () => {
    const service = fakeService();
    await checkContactKey(service.http, me, bo);
    // The pin of Bo, stored under Cy's id, does not open there.
    service.contacts.set(cy.id, service.contacts.get(bo.id)!);
    expect([...(await loadContactPins(service.http, me)).keys()]).toEqual([bo.id]);
    const short = { ...cy, publicKey: await b64uEncode(new Uint8Array(31)) };
    await expectCryptoError(checkContactKey(service.http, me, short), 'BAD_KEY');
    expect(service.contacts.has(cy.id)).toBe(true);
    expect(service.sent.filter((request) => request.method === 'PUT')).toHaveLength(1);
  });
});

describe('the look-up', () => {
  it.each(['me@example.com', '  ME@EXAMPLE.COM '])(
    'refuses the own e-mail %j as "self"',
    async (email) => {
      const service = fakeService();
      await expect(lookupUser(service.http, me, email)).rejects.toMatchObject({
        status: 400,
        code: 'self',
      });
      expect(service.sent).toEqual([]);
    },
  );

  it('asks for the lower-cased e-mail and names an unknown one "no_account"', async () => {
    const service = fakeService();
    const path = '/api/users/lookup?email=bo%2Bx%40example.com';
    await expect(lookupUser(service.http, me, ' Bo+X@example.com')).rejects.toMatchObject({
      status: 404,
      code: 'no_account',
    });
    expect(service.sent[0]).toEqual({ method: 'GET', path });
    service.answers.set(`GET ${path}`, () => ({
      id: bo.id,
      email: 'bo+x@example.com',
      publicKey: bo.publicKey,
    }));
    await expect(lookupUser(service.http, me, 'bo+x@example.com')).resolves.toMatchObject({
      id: bo.id,
      signPublicKey: null,
      certificate: null,
      verified: false,
    });
  });
});

describe('safety codes', () => {
  it('gives both people the same 12 words', async () => {
    const ours = await safetyCode(me.me.record.publicKey, bo.publicKey);
    expect(ours).toHaveLength(12);
    await expect(safetyCode(bo.publicKey, me.me.record.publicKey)).resolves.toEqual(ours);
    await expect(safetyCodeWith(me, bo)).resolves.toEqual(ours);
    await expect(safetyCode(me.me.record.publicKey, cy.publicKey)).resolves.not.toEqual(ours);
  });

  it('refuses a key that is not 32 bytes', async () => {
    const short = await b64uEncode(new Uint8Array(31));
    await expectCryptoError(
      safetyCode(short, bo.publicKey),
      'BAD_KEY',
      'A public key must be 32 bytes',
    );
    await expectCryptoError(safetyCode(bo.publicKey, 'not base64!'), 'BAD_KEY');
  });
});

describe('folder trees', () => {
  async function tree() {
    const key = await vaultKey();
    const top = await folderOf(key, 'top', 'Home');
    const folders = [
      top,
      await folderOf(key, 'b10', 'Box 10', 'top'),
      await folderOf(key, 'b2', 'Box 2', 'top'),
      await folderOf(key, 'deep', 'Deep', 'b2'),
    ];
    return { key, top, folders };
  }

  it('shares depth first in name order and counts only new shares', async () => {
    const service = fakeService();
    service.people.set(bo.id, bo);
    const { top, folders } = await tree();
    await shareFolder(service.http, me, folders[2]!, bo, 'read');
    await expect(shareFolderTree(service.http, me, folders, top, bo, 'write')).resolves.toEqual({
      shared: 3,
    });
    const order = service.sent
      .filter((request) => request.method === 'POST')
      .map((request) => request.path.split('/')[3]);
    expect(order).toEqual(['b2', 'top', 'b2', 'deep', 'b10']);
    await expect(shareFolderTree(service.http, me, folders, top, bo, 'write')).resolves.toEqual({
      shared: 0,
    });
  });

  it('revokes deepest first and reports what was re-keyed when one fails', async () => {
    const service = fakeService();
    service.people.set(bo.id, bo);
    const { key, top, folders } = await tree();
    await shareFolderTree(service.http, me, folders, top, bo, 'read');
    service.answers.set('POST /api/folders/b2/rotate', () => {
      throw new ApiError(409, 'stale_items');
    });
    const failure = (await revokeFolderTree(service.http, me, { key }, folders, top, bo.id).catch(
      (error: unknown) => error,
    )) as { code: string; rekeyed: { id: string; keyVersion: number }[] };
    expect(failure.code).toBe('stale_items');
    expect(failure.rekeyed.map((folder) => [folder.id, folder.keyVersion])).toEqual([
      ['b10', 2],
      ['deep', 2],
    ]);
    service.answers.delete('POST /api/folders/b2/rotate');
    const done = await revokeFolderTree(service.http, me, { key }, folders, top, bo.id);
    expect(done.map((folder) => folder.id)).toEqual(['b2', 'top']);
  });
});

describe('revoking a share', () => {
  it('re-encrypts every item under a new key, names each version, and seals to who remains', async () => {
    const service = fakeService();
    service.people.set(bo.id, bo);
    service.people.set(cy.id, cy);
    const key = await vaultKey();
    const folder = await folderOf(key, 'f1', 'Bills');
    service.items.set('f1', [
      { id: 'i1', version: 3, ciphertext: await encryptJson(folder.key, 'i1', { title: 'Gas' }) },
    ]);
    await shareFolder(service.http, me, folder, bo, 'read');
    await shareFolder(service.http, me, folder, cy, 'fill');
    const rekeyed = await revokeFolderShare(service.http, me, { key }, folder, bo.id);
    expect(rekeyed.keyVersion).toBe(2);
    const rotation = service.sent.find((request) => request.path === '/api/folders/f1/rotate')!
      .body as {
      keyVersion: number;
      items: { id: string; ciphertext: string; version: number }[];
      shares: { granteeId: string; sealedFolderKey: string; access: string }[];
    };
    expect(rotation.keyVersion).toBe(1);
    expect(rotation.items.map((item) => [item.id, item.version])).toEqual([['i1', 3]]);
    await expect(decryptJson(rekeyed.key, 'i1', rotation.items[0]!.ciphertext)).resolves.toEqual({
      title: 'Gas',
    });
    await expect(
      decryptJson(folder.key, 'i1', rotation.items[0]!.ciphertext),
    ).rejects.toMatchObject({
      code: 'DECRYPT_FAILED',
    });
    expect(rotation.shares.map((share) => [share.granteeId, share.access])).toEqual([
      [cy.id, 'fill'],
    ]);
    await expect(openSealed(rotation.shares[0]!.sealedFolderKey, cy.keyPair)).resolves.toEqual(
      rekeyed.key,
    );
  });

  it('refuses to start on an old key version, and stops when another person’s key changed', async () => {
    const service = fakeService();
    service.people.set(bo.id, bo);
    service.people.set(cy.id, cy);
    const key = await vaultKey();
    const folder = await folderOf(key, 'f1', 'Bills');
    await shareFolder(service.http, me, folder, bo, 'read');
    await shareFolder(service.http, me, folder, cy, 'read');
    service.keyVersions.set('f1', 2);
    await expect(revokeFolderShare(service.http, me, { key }, folder, bo.id)).rejects.toMatchObject(
      {
        status: 409,
        code: 'stale_key',
      },
    );
    service.keyVersions.set('f1', 1);
    service.shares.get('f1')![1]!.publicKey = bo.publicKey;
    await expect(revokeFolderShare(service.http, me, { key }, folder, bo.id)).rejects.toMatchObject(
      {
        code: 'KEY_CHANGED',
      },
    );
    expect(service.sent.some((request) => request.path.endsWith('/rotate'))).toBe(false);
  });
});

describe('new subfolders and folders shared with the user', () => {
  it('shares a new subfolder like its parent, except group shares and changed keys', async () => {
    const service = fakeService();
    service.people.set(bo.id, bo);
    service.people.set(cy.id, cy);
    const key = await vaultKey();
    const parent = await folderOf(key, 'p', 'Family');
    await shareFolder(service.http, me, parent, bo, 'write');
    await shareFolder(service.http, me, parent, cy, 'read');
    service.shares.get('p')!.push({
      granteeId: 'g-member',
      email: 'grp@example.com',
      publicKey: cy.publicKey,
      access: 'read',
      groupId: 'g1',
    });
    service.shares.get('p')![1]!.publicKey = bo.publicKey;
    const vault = {
      id: 'v1',
      kind: 'personal',
      role: 'owner',
      keyVersion: 1,
      key,
      name: 'Home',
      readOnly: false,
    };
    const result = await createSharedSubfolder(service.http, me, vault, parent, 'Kids');
    expect(result).toMatchObject({ skipped: [cy.email], viaGroup: true, error: undefined });
    expect(result.folder).toMatchObject({ name: 'Kids', kind: 'list', parentId: 'p' });
    expect(
      service.shares.get(result.folder.id)?.map((share) => [share.granteeId, share.access]),
    ).toEqual([[bo.id, 'write']]);
  });

  it('opens what is shared with the user, in numeric name order', async () => {
    const service = fakeService();
    const shared: Record<string, unknown>[] = [];
    for (const [id, name, kind, access] of [
      ['s10', 'Trip 10', 'folder', 'write'],
      ['s2', 'Trip 2', 'album', 'fill'],
    ] as const) {
      const folderKey = await randomKey();
      shared.push({
        folderId: id,
        sealedFolderKey: await sealTo(me.keyPair.publicKey, folderKey),
        encryptedName: await encryptJson(folderKey, id, { name, kind, keep: 3 }),
        keyVersion: 4,
        access,
        sharedBy: 'bo@example.com',
        parentId: null,
      });
    }
    service.answers.set('GET /api/shared-with-me', () => ({ shared }));
    const listed = await listSharedWithMe(service.http, me);
    expect(
      listed.map(({ id, name, kind, keep, readOnly, fillOnly, shared: flag }) => ({
        id,
        name,
        kind,
        keep,
        readOnly,
        fillOnly,
        flag,
      })),
    ).toEqual([
      {
        id: 's2',
        name: 'Trip 2',
        kind: 'list',
        keep: 3,
        readOnly: true,
        fillOnly: true,
        flag: true,
      },
      {
        id: 's10',
        name: 'Trip 10',
        kind: 'folder',
        keep: 3,
        readOnly: false,
        fillOnly: false,
        flag: true,
      },
    ]);
  });
});
