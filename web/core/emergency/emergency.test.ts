import { beforeAll, describe, expect, it } from 'vitest';
import { ApiError, type CookieClient } from '../api';
import {
  createAccountKeys,
  encodeB64u,
  encryptVaultName,
  newVaultKey,
  openSealed,
  randomKey,
  type AccountRecord,
  type AccountSession,
  type Bytes,
} from '../crypto';
import { fastKdf, weak } from '../crypto/testing';
import { blankItem, type ItemValue } from '../items';
import { createKit, sealVmkTo, type NewKit } from '../kits';
import { downloadFile, uploadFile, type OpsFolder } from '../operations';
import {
  addRequestPart,
  claimAndGrant,
  claimAsNominee,
  copyItemInto,
  exportInheritedVault,
  forgetParts,
  getEmergencyRequest,
  loadInheritedVaults,
  recoverOwnVault,
  requestStateText,
  setNominee,
  startEmergency,
  storedParts,
  storePart,
  type EmergencyRequest,
} from '.';
import { clientOf } from '../api/testing';

type Handler = (body: unknown, path: string) => unknown;

/** A scripted service: answers by "METHOD path" (a path ending in "*" matches its start) and records every call. */
function fakeService(routes: Record<string, Handler> = {}) {
  const calls: { call: string; body: unknown }[] = [];
  const call = (method: string) => async (path: string, body?: unknown) => {
    const line = `${method} ${path}`;
    calls.push({ call: line, body });
    const key = Object.keys(routes).find((route) =>
      route.endsWith('*') ? line.startsWith(route.slice(0, -1)) : route === line,
    );
    if (!key) throw new ApiError(404, 'not_found');
    return routes[key]!(body, path);
  };
  const http = clientOf(call);
  return { http, calls, routes };
}

const textsOf = (kit: NewKit) => kit.parts.map((part) => part.words.join(' '));

let owner: { record: AccountRecord; session: AccountSession };
let receiver: { record: AccountRecord; session: AccountSession };
let kit: NewKit;
let parts: string[];
beforeAll(async () => {
  owner = await createAccountKeys('owner password', fastKdf, weak);
  receiver = await createAccountKeys('receiver password', fastKdf, weak);
  kit = await createKit(owner.session.vmk, { m: 2, n: 3 });
  parts = textsOf(kit);
});

const ownerRecord = () => ({ ...owner.record, email: 'ann@example.com' });

/** Nothing of a part, word or code, is in anything sent. */
function expectNoPartSent(calls: { call: string; body: unknown }[]) {
  const sent = JSON.stringify(calls);
  for (const part of kit.parts) {
    expect(sent).not.toContain(part.code);
    expect(sent).not.toContain(part.words.slice(0, 4).join(' '));
  }
}

describe('starting and adding parts', () => {
  const request: EmergencyRequest = {
    code: 'ABCD-EFGH-JKLM-NPQR',
    state: 'collecting',
    have: 1,
    need: 2,
    expiresAt: null,
    releaseAt: null,
  };

  it('sends only the fingerprint, and reaches a code typed in lower case', async () => {
    const { http, calls } = fakeService({
      'POST /api/emergency/start': () => request,
      'POST /api/emergency/r/*': () => request,
      'GET /api/emergency/r/*': () => request,
    });
    await startEmergency(http, ' ann@example.com ', parts[0]!);
    await addRequestPart(http, ' abcd-efgh-jklm-npqr ', kit.parts[1]!.code);
    await getEmergencyRequest(http, 'abcd-efgh-jklm-npqr');
    expect(calls).toEqual([
      {
        call: 'POST /api/emergency/start',
        body: { email: 'ann@example.com', fingerprint: kit.parts[0]!.fingerprint },
      },
      {
        call: 'POST /api/emergency/r/ABCD-EFGH-JKLM-NPQR/parts',
        body: { fingerprint: kit.parts[1]!.fingerprint },
      },
      { call: 'GET /api/emergency/r/ABCD-EFGH-JKLM-NPQR', body: undefined },
    ]);
  });

  it.each([
    ['a cut part', () => parts[0]!.split(' ').slice(0, 30).join(' ')],
    ['a typo', () => parts[0]!.replace(/^\S+/, 'zzzz')],
    ['an empty part', () => '  '],
  ])('sends nothing for %s', async (_, part) => {
    const { http, calls } = fakeService({ 'POST *': () => request });
    await expect(startEmergency(http, 'ann@example.com', part())).rejects.toThrow();
    await expect(
      claimAndGrant(http, receiver.session, 'ABCD', [parts[1]!, part()]),
    ).rejects.toThrow();
    expect(calls).toEqual([]);
  });

  it('percent-encodes what a code cannot hold', async () => {
    const { http, calls } = fakeService({ 'GET *': () => request });
    await getEmergencyRequest(http, '../me?x');
    expect(calls[0]!.call).toBe('GET /api/emergency/r/..%2FME%3FX');
  });
});

describe('request texts', () => {
  const at = '2030-01-04T10:30:00.000Z';
  it.each([
    ['collecting', '1 of 2 key parts entered.', `lapses on ${when(at)} if not enough`],
    ['waiting', 'All key parts are in.', `the vault opens on ${when(at)}.`],
    ['cancelled', 'This request was stopped.', 'issued a new emergency kit'],
    ['expired', 'This request lapsed', 'start again from the '],
    ['released', 'The vault has been released.', 'only your browser can open it.'],
  ] as const)('says %s', (state, lead, rest) => {
    const text = requestStateText(
      { code: 'ABCD-EFGH-JKLM-NPQR', state, have: 1, need: 2, expiresAt: at, releaseAt: at },
      'https://vault.example',
    );
    expect(text.lead).toBe(lead);
    expect(text.rest).toContain(rest);
  });

  it('tells the other holders where to go', () => {
    const text = requestStateText(
      { code: 'ABCD', state: 'collecting', have: 1, need: 3, expiresAt: at, releaseAt: null },
      'https://vault.example',
    );
    expect(text.rest).toContain('this code to the other key holders: ABCD. Each of them goes to');
    expect(text.rest).toContain('https://vault.example/emergency and enters');
  });

  function when(iso: string) {
    return new Intl.DateTimeFormat('en-ZA', { dateStyle: 'long', timeStyle: 'short' }).format(
      new Date(iso),
    );
  }
});

describe('stored parts', () => {
  it('keeps trimmed parts once, in order, under the code without dashes', () => {
    const store = new Map<string, string>();
    const storage = {
      getItem: (key: string) => store.get(key) ?? null,
      setItem: (key: string, value: string) => void store.set(key, value),
      removeItem: (key: string) => void store.delete(key),
    };
    storePart(storage, 'abcd-efgh', ' one ');
    storePart(storage, 'ABCD-EFGH', 'one');
    storePart(storage, 'ABCDEFGH', 'two');
    expect([...store.keys()]).toEqual(['tessalock.parts.ABCDEFGH']);
    expect(storedParts(storage, 'abcd-efgh')).toEqual(['one', 'two']);
    store.set('tessalock.parts.BROKEN', '{not json');
    expect(storedParts(storage, 'BROKEN')).toEqual([]);
    forgetParts(storage, 'ABCD-EFGH');
    expect(storedParts(storage, 'ABCD-EFGH')).toEqual([]);
  });
});

describe('claiming', () => {
  const claimRoutes = (answer: unknown) =>
    fakeService({
      'POST /api/emergency/r/CODE/claim': () => answer,
      'POST /api/emergency/r/CODE/grant': () => ({}),
    });

  it('grants the VMK sealed to the receiver only, after checking it is the owner’s', async () => {
    const { http, calls } = claimRoutes({ wrappedVmk: kit.wrappedVmk, owner: ownerRecord() });
    await expect(
      claimAndGrant(http, receiver.session, 'code', [parts[2]!, parts[0]!]),
    ).resolves.toEqual({ ownerEmail: 'ann@example.com' });
    expect(calls.map(({ call }) => call)).toEqual([
      'POST /api/emergency/r/CODE/claim',
      'POST /api/emergency/r/CODE/grant',
    ]);
    expect(calls[0]!.body).toEqual({
      fingerprints: [kit.parts[2]!.fingerprint, kit.parts[0]!.fingerprint],
    });
    const { sealedVmk } = calls[1]!.body as { sealedVmk: string };
    expect(await openSealed(sealedVmk, receiver.session.keyPair)).toEqual(owner.session.vmk);
    expectNoPartSent(calls);
  });

  it('refuses parts of a re-issued kit before any grant', async () => {
    const reissued = await createKit(owner.session.vmk, { m: 2, n: 3 });
    const { http, calls } = claimRoutes({ wrappedVmk: reissued.wrappedVmk, owner: ownerRecord() });
    await expect(claimAndGrant(http, receiver.session, 'CODE', parts)).rejects.toMatchObject({
      code: 'KIT_REPLACED',
    });
    expect(calls.map(({ call }) => call)).toEqual(['POST /api/emergency/r/CODE/claim']);
  });

  it('refuses a VMK that is not the named owner’s before any grant', async () => {
    const { http, calls } = claimRoutes({
      wrappedVmk: kit.wrappedVmk,
      owner: { ...receiver.record, email: 'ann@example.com' },
    });
    await expect(claimAndGrant(http, receiver.session, 'CODE', parts)).rejects.toMatchObject({
      code: 'KEY_MISMATCH',
    });
    expect(calls).toHaveLength(1);
  });

  it('claims as nominee with an empty body and grants to itself', async () => {
    const sealed = await sealVmkTo(
      owner.session.vmk,
      encodeB64u(receiver.session.keyPair.publicKey),
    );
    const { http, calls } = claimRoutes({ sealedVmk: sealed, owner: ownerRecord() });
    const nomination = {
      id: 'n1',
      ownerEmail: 'ann@example.com',
      delayDays: 3,
      latest: { code: 'code', state: 'released', releaseAt: null },
    };
    await expect(claimAsNominee(http, receiver.session, nomination)).resolves.toBe(
      'ann@example.com',
    );
    expect(calls[0]!.body).toEqual({});
    const { sealedVmk } = calls[1]!.body as { sealedVmk: string };
    expect(await openSealed(sealedVmk, receiver.session.keyPair)).toEqual(owner.session.vmk);
  });
});

describe('naming a nominee', () => {
  it('pins the first key, and refuses a changed one with nothing sent', async () => {
    let pins: { contactId: string; sealedPin: string }[] = [];
    const { http, calls } = fakeService({
      'GET /api/me/contacts': () => ({ contacts: pins }),
      'PUT /api/me/contacts/*': (body, path) => {
        pins = [{ contactId: path.split('/').pop()!, ...(body as { sealedPin: string }) }];
        return {};
      },
      'PUT /api/emergency/nominee': () => ({}),
    });
    const session = {
      ...owner.session,
      me: { id: 'a', email: 'ann@example.com', record: owner.record },
    };
    const person = {
      id: 'bo',
      email: 'bo@example.com',
      publicKey: encodeB64u(receiver.session.keyPair.publicKey),
    };
    await setNominee(http, session, person, 7);
    const put = calls.find(({ call }) => call === 'PUT /api/emergency/nominee')!;
    expect(put.body).toMatchObject({ nomineeId: 'bo', delayDays: 7 });
    const { sealedVmk } = put.body as { sealedVmk: string };
    expect(await openSealed(sealedVmk, receiver.session.keyPair)).toEqual(owner.session.vmk);

    calls.length = 0;
    const other = encodeB64u(owner.session.keyPair.publicKey);
    await expect(
      setNominee(http, session, { ...person, publicKey: other }, 7),
    ).rejects.toMatchObject({ code: 'KEY_CHANGED' });
    expect(calls.map(({ call }) => call)).toEqual(['GET /api/me/contacts']);
  });
});

describe('recovering one’s own vault', () => {
  it('sends fingerprints and the code without spaces, rewraps, and signs in', async () => {
    const me = { id: 'a', email: 'ann@example.com', role: 'member', record: owner.record };
    const { http, calls } = fakeService({
      'POST /api/emergency/r/CODE/recover': () => ({
        wrappedVmk: kit.wrappedVmk,
        record: owner.record,
      }),
      'POST /api/emergency/r/CODE/recover/password': () => ({}),
      'GET /api/me': () => me,
    });
    const session = await recoverOwnVault(http, {
      code: 'code',
      parts: parts.slice(0, 2),
      totpCode: ' 123 456 ',
      newPassword: 'a new long password',
    });
    expect(session.me.email).toBe('ann@example.com');
    expect(session.vmk).toEqual(owner.session.vmk);
    expect(calls[0]!.body).toEqual({
      fingerprints: [kit.parts[0]!.fingerprint, kit.parts[1]!.fingerprint],
      code: '123456',
    });
    expect(calls[1]!.body).toMatchObject({
      authKey: expect.any(String),
      wrappedVmk: expect.any(String),
    });
    expectNoPartSent(calls);
  });
});

describe('inherited vaults', () => {
  async function vaultRecord(vmk: Bytes, id: string) {
    const { vaultKey, wrappedVaultKey } = await newVaultKey(vmk);
    return {
      id,
      keyVersion: 1,
      keyWrapped: wrappedVaultKey,
      encryptedName: await encryptVaultName(vaultKey, id, 'Home'),
    };
  }

  it('leaves out what does not open and keeps the rest', async () => {
    const sealedVmk = await sealVmkTo(
      owner.session.vmk,
      encodeB64u(receiver.session.keyPair.publicKey),
    );
    const good = await vaultRecord(owner.session.vmk, 'v1');
    const foreign = await vaultRecord(await randomKey(), 'v2');
    const { http } = fakeService({
      'GET /api/inherited': () => ({
        inherited: [
          { ownerId: 'a', owner: ownerRecord(), sealedVmk, vaults: [good, foreign] },
          { ownerId: 'b', owner: ownerRecord(), sealedVmk: 'v1.bad', vaults: [good] },
          { ownerId: 'c', owner: { ...receiver.record, email: 'c@x' }, sealedVmk, vaults: [good] },
        ],
      }),
    });
    const owners = await loadInheritedVaults(http, receiver.session);
    expect(owners).toHaveLength(1);
    expect(owners[0]).toMatchObject({ ownerId: 'a', ownerEmail: 'ann@example.com' });
    expect(
      owners[0]!.vaults.map((vault) => [vault.id, vault.name, vault.role, vault.readOnly]),
    ).toEqual([['v1', 'Home', 'inherited', true]]);
  });

  it('raises a service failure', async () => {
    const { http } = fakeService({
      'GET /api/inherited': () => {
        throw new ApiError(503, 'unavailable');
      },
    });
    await expect(loadInheritedVaults(http, receiver.session)).rejects.toMatchObject({
      status: 503,
    });
  });
});

describe('copying and exporting', () => {
  /** A file and item store enough for uploads, downloads and saves. */
  function fileService(failSave = false) {
    const files = new Map<string, { record: Record<string, unknown>; chunks: Uint8Array[] }>();
    const items = new Map<string, unknown>();
    const fake = fakeService({
      'POST /api/folders/*': (body) => {
        const record = body as { id: string };
        files.set(record.id, { record, chunks: [] });
        return {};
      },
      'PUT /api/files/*': (body, path) => {
        const [, , , id, , n] = path.split('/');
        files.get(id!)!.chunks[Number(n)] = body as Uint8Array;
        return {};
      },
      'POST /api/files/*': () => ({}),
      'GET /api/files/*': (_, path) => {
        const [, , , id, , n] = path.split('/');
        const file = files.get(id!)!;
        return n === undefined ? file.record : file.chunks[Number(n)];
      },
      'DELETE /api/files/*': (_, path) => void files.delete(path.split('/').pop()!),
      'PUT /api/items/*': (body, path) => {
        if (failSave) throw new ApiError(500, 'broken');
        items.set(path.split('/').pop()!, body);
        return { version: 1 };
      },
    });
    return { ...fake, files, items };
  }

  const folderOf = async (id: string): Promise<OpsFolder> => ({
    id,
    vaultId: 'v',
    name: id,
    kind: 'list',
    key: await randomKey(),
    keyVersion: 1,
    readOnly: false,
    parentId: null,
  });

  async function documentIn(http: CookieClient, folder: OpsFolder) {
    const file = (text: string) => uploadFile(http, folder, new TextEncoder().encode(text));
    const current = await file('current');
    const old = await file('old');
    const value: ItemValue = {
      ...blankItem('login'),
      attachments: [{ fileId: current.fileId, name: 'a.txt', type: 'text/plain', size: 7 }],
      versions: [{ fileId: old.fileId, name: 'a.txt', type: 'text/plain', size: 3, savedAt: 'x' }],
    } as ItemValue;
    return { id: 'item1', version: 3, value };
  }

  it('copies attachments and version files into the target, leaving the source', async () => {
    const { http, files } = fileService();
    const from = await folderOf('from');
    const to = await folderOf('to');
    const item = await documentIn(http, from);
    const copy = await copyItemInto(http, from, item, to);
    const sourceIds = [item.value.attachments[0]!.fileId, item.value.versions![0]!.fileId];
    const copyIds = [copy.value.attachments[0]!.fileId, copy.value.versions![0]!.fileId];
    expect(copyIds.some((id) => sourceIds.includes(id))).toBe(false);
    for (const id of [...sourceIds, ...copyIds]) expect(files.has(id)).toBe(true);
    const texts = await Promise.all(
      copyIds.map(async (id) => new TextDecoder().decode(await downloadFile(http, to, id))),
    );
    expect(texts).toEqual(['current', 'old']);
    expect(copy.id).not.toBe(item.id);
  });

  it('deletes the uploaded copies when the save fails', async () => {
    const { http, files } = fileService(true);
    const from = await folderOf('from');
    const item = await documentIn(http, from);
    await expect(copyItemInto(http, from, item, await folderOf('to'))).rejects.toMatchObject({
      status: 500,
    });
    expect([...files.keys()].sort()).toEqual(
      [item.value.attachments[0]!.fileId, item.value.versions![0]!.fileId].sort(),
    );
  });

  it('exports folder names and item values with the owner', async () => {
    const vault = {
      id: 'v',
      kind: 'personal' as const,
      role: 'inherited',
      keyVersion: 1,
      key: await randomKey(),
      name: 'Home',
      readOnly: true,
      ownerEmail: 'ann@example.com',
    };
    const { http } = fakeService({ 'GET /api/vaults/v/folders': () => ({ folders: [] }) });
    await expect(exportInheritedVault(http, vault)).resolves.toEqual({
      format: 'tessalock-export-1',
      vault: 'Home',
      owner: 'ann@example.com',
      folders: [],
    });
  });
});
