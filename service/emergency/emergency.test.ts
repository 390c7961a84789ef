import { randomUUID } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CookieClient } from '../../web/core/api';
import { failureOf, newAuthKey, newClient, sampleRecord, signUp } from '../testing/accounts';
import { joinOrganisation } from '../testing/tenants';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';

const DAY = 24 * 60 * 60_000;
let service: TestService;
let mailFolder: string;
beforeAll(async () => {
  mailFolder = mkdtempSync(join(tmpdir(), 'emergency-mail-'));
  service = await startTestService(':memory:', { mailDrop: mailFolder });
});
afterAll(async () => {
  await service.close();
  rmSync(mailFolder, { recursive: true, force: true });
});

type Account = Awaited<ReturnType<typeof signUp>> & { email: string };
let people = 0;
async function person(name: string): Promise<Account> {
  const email = `${name}${(people += 1)}@example.com`;
  return { ...(await signUp(service, email)), email };
}

/** Moves the clock; sessions lapse on the way, so everyone given signs in again. */
async function wait(ms: number, ...accounts: Account[]) {
  service.advance(ms);
  for (const account of accounts) {
    account.http = newClient(service);
    await account.http.post('/api/login', { email: account.email, authKey: account.authKey });
    await account.http.post('/api/login/totp', {
      code: authenticatorCode(account.totpSecret, service.now()),
    });
    service.advance(30_000);
  }
}

const print = (kit: number, x: number) => Buffer.alloc(32, kit * 16 + x).toString('base64url');
let kits = 0;
/** Registers a kit of n parts for the account; gives the fingerprint of part x. */
async function withKit(owner: Account, { m = 2, n = 3, delayDays = 3 } = {}) {
  const kit = (kits += 1);
  await owner.http.put('/api/emergency/kit', {
    kitId: Buffer.alloc(16, kit).toString('base64url'),
    m,
    n,
    delayDays,
    wrappedVmk: `v1.a2l0${kit}.Ym94`,
    parts: Array.from({ length: n }, (_, i) => ({
      x: i + 1,
      fingerprint: print(kit, i + 1),
      holderLabel: `Holder ${i + 1}`,
    })),
  });
  return (x: number) => print(kit, x);
}

/** A personal vault with one folder and one item, in the service's own terms. */
async function personalVault(owner: Account) {
  const [id, folderId, itemId] = [randomUUID(), randomUUID(), randomUUID()];
  await owner.http.post('/api/vaults', {
    id,
    kind: 'personal',
    encryptedName: 'v1.name',
    keyWrapped: 'v1.vault-key',
  });
  await owner.http.post(`/api/vaults/${id}/folders`, {
    id: folderId,
    wrappedFolderKey: 'v1.folder-key',
    encryptedName: 'v1.folder',
    vaultKeyVersion: 1,
  });
  await owner.http.put(`/api/items/${itemId}`, {
    folderId,
    ciphertext: 'v1.item',
    version: 0,
    keyVersion: 1,
  });
  return { id, folderId, itemId };
}

interface Request {
  code: string;
  state: string;
  have: number;
  need: number;
  expiresAt: string | null;
  releaseAt: string | null;
}

const visitor = () => newClient(service);
const start = (email: string, fingerprint: string, http = visitor()) =>
  http.post<Request>('/api/emergency/start', { email, fingerprint });
const addPart = (code: string, fingerprint: string, http = visitor()) =>
  http.post<Request>(`/api/emergency/r/${code}/parts`, { fingerprint });

/** A request with every part in, past its wait. */
async function released(owner: Account, parts: (x: number) => string, ...signedIn: Account[]) {
  const { code } = await start(owner.email, parts(1));
  await addPart(code, parts(2));
  await wait(3 * DAY, owner, ...signedIn);
  return code;
}

const mailsTo = (email: string) =>
  readdirSync(mailFolder)
    .map((file) => readFileSync(join(mailFolder, file), 'utf8'))
    .filter((text) => text.startsWith(`To: ${email}\n`));

describe('starting a request', () => {
  it('answers unknown e-mails, accounts without a kit and wrong parts alike', async () => {
    const ann = await person('ann');
    const bo = await person('bo');
    const parts = await withKit(ann);
    const failures = await Promise.all([
      failureOf(start('nobody@example.com', parts(1))),
      failureOf(start(bo.email, parts(1))),
      failureOf(start(ann.email, print(99, 1))),
    ]);
    for (const failure of failures) {
      expect(failure).toMatchObject({ status: 403, code: 'not_accepted' });
    }
  });

  it('gives a code of four groups of four, reachable in lower case', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann, { m: 3, n: 3 });
    const request = await start(ann.email, parts(2));
    expect(request.code).toMatch(/^[A-Z0-9]{4}(-[A-Z0-9]{4}){3}$/);
    expect(request).toMatchObject({ state: 'collecting', have: 1, need: 3, releaseAt: null });
    await expect(visitor().get(`/api/emergency/r/${request.code.toLowerCase()}`)).resolves.toEqual(
      request,
    );
    expect(await failureOf(visitor().get('/api/emergency/r/AAAA-BBBB-CCCC-DDDD'))).toMatchObject({
      status: 404,
    });
  });

  it('is rate-limited per e-mail', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann);
    for (let i = 0; i < 5; i += 1) await start(ann.email, parts(1));
    expect(await failureOf(start(ann.email, parts(1)))).toMatchObject({
      status: 429,
      code: 'rate_limited',
    });
    service.advance(60 * 60_000);
    await expect(start(ann.email, parts(1))).resolves.toMatchObject({ state: 'collecting' });
  });
});

/** The newest entries of the account's activity log. */
const logOf = (http: CookieClient) =>
  http.get<{ action: string; detail: Record<string, unknown> }[]>('/api/audit');
/** The account's logged actions, newest first, for when its session has long run out. */
const actionsOf = (accountId: string) =>
  service.db
    .prepare<[string], { action: string; detail: string }>(
      'SELECT action, detail FROM audit_events WHERE account_id = ? ORDER BY id DESC',
    )
    .all(accountId);

describe('collecting parts', () => {
  it('takes each part once, waits three days after telling the owner, then releases', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann, { delayDays: 3 });
    const { code } = await start(ann.email, parts(1));
    expect(await failureOf(addPart(code, parts(1)))).toMatchObject({ code: 'duplicate_part' });
    expect(await failureOf(addPart(code, print(98, 2)))).toMatchObject({ code: 'not_accepted' });
    expect(mailsTo(ann.email)).toEqual([]);
    const waiting = await addPart(code, parts(2));
    expect(waiting).toMatchObject({
      state: 'waiting',
      have: 2,
      need: 2,
      releaseAt: new Date(service.now() + 3 * DAY).toISOString(),
    });
    expect(mailsTo(ann.email)).toHaveLength(1);
    // Every step lands in the owner's activity log.
    const log = await ann.http.get<{ action: string; detail: object }[]>('/api/audit');
    expect(log.slice(0, 5).map(({ action, detail }) => ({ action, detail }))).toEqual([
      { action: 'emergency.waiting', detail: { releaseAt: waiting.releaseAt } },
      { action: 'emergency.part_accepted', detail: {} },
      { action: 'emergency.part_rejected', detail: {} },
      { action: 'emergency.started', detail: {} },
      { action: 'kit.issued', detail: {} },
    ]);
    expect(await failureOf(addPart(code, parts(3)))).toMatchObject({ code: 'not_collecting' });
    service.advance(3 * DAY - 1);
    await expect(visitor().get(`/api/emergency/r/${code}`)).resolves.toMatchObject({
      state: 'waiting',
    });
    service.advance(1);
    await expect(visitor().get(`/api/emergency/r/${code}`)).resolves.toMatchObject({
      state: 'released',
    });
    // The release is recorded once, by the first request after it.
    await visitor().get(`/api/emergency/r/${code}`);
    const released = actionsOf(ann.id).filter((entry) => entry.action.endsWith('released'));
    expect(released).toEqual([
      { action: 'emergency.released', detail: expect.stringMatching(/^{"request":/) },
    ]);
  });

  it('releases at once for a kit without a wait', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann, { delayDays: 0 });
    const { code } = await start(ann.email, parts(3));
    await expect(addPart(code, parts(1))).resolves.toMatchObject({ state: 'released' });
  });

  it('lapses when not enough parts come in time', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann);
    const { code } = await start(ann.email, parts(1));
    service.advance(30 * DAY);
    await expect(visitor().get(`/api/emergency/r/${code}`)).resolves.toMatchObject({
      state: 'expired',
    });
    expect(await failureOf(addPart(code, parts(2)))).toMatchObject({ code: 'not_collecting' });
    expect(actionsOf(ann.id)[0]).toMatchObject({ action: 'emergency.expired' });
  });

  it('is stopped by a new kit and by the owner', async () => {
    const ann = await person('ann');
    const first = await withKit(ann);
    const { code } = await start(ann.email, first(1));
    await withKit(ann);
    await expect(visitor().get(`/api/emergency/r/${code}`)).resolves.toMatchObject({
      state: 'cancelled',
    });

    const parts = await withKit(ann);
    const open = await start(ann.email, parts(1));
    const bo = await person('bo');
    const { requests } = await ann.http.get<{ requests: { id: string; code: string }[] }>(
      '/api/emergency/requests',
    );
    expect(requests.map((request) => request.code)).toEqual([open.code]);
    expect(
      (await bo.http.get<{ requests: unknown[] }>('/api/emergency/requests')).requests,
    ).toEqual([]);
    const cancel = `/api/emergency/requests/${requests[0]!.id}/cancel`;
    expect(await failureOf(bo.http.post(cancel))).toMatchObject({ status: 404 });
    await ann.http.post(cancel);
    await expect(visitor().get(`/api/emergency/r/${open.code}`)).resolves.toMatchObject({
      state: 'cancelled',
    });
  });
});

describe('claiming', () => {
  const claim = (http: CookieClient, code: string, fingerprints: string[]) =>
    http.post<{ wrappedVmk: string; owner: { email: string } }>(`/api/emergency/r/${code}/claim`, {
      fingerprints,
    });

  it('hands the wrapped key to a signed-in claimer, who grants it once', async () => {
    const ann = await person('ann');
    const cy = await person('cy');
    const dee = await person('dee');
    const parts = await withKit(ann);
    const vault = await personalVault(ann);
    const code = await released(ann, parts, cy, dee);
    expect(await failureOf(claim(visitor(), code, [parts(1), parts(2)]))).toMatchObject({
      status: 401,
    });
    expect(await failureOf(claim(cy.http, code, [parts(1)]))).toMatchObject({
      code: 'parts_required',
    });
    const answer = await claim(cy.http, code, [parts(3), parts(1)]);
    expect(answer.owner).toMatchObject({ email: ann.email, publicKey: sampleRecord.publicKey });
    expect(answer.wrappedVmk).toMatch(/^v1\./);
    expect(await failureOf(claim(dee.http, code, [parts(1), parts(2)]))).toMatchObject({
      code: 'gone',
    });
    const grant = (http: CookieClient) =>
      http.post(`/api/emergency/r/${code}/grant`, { sealedVmk: 'v1.sealed-for-cy' });
    expect(await failureOf(grant(dee.http))).toMatchObject({ status: 404 });
    await grant(cy.http);
    expect(await failureOf(grant(cy.http))).toMatchObject({ code: 'already_granted' });
    expect((await logOf(ann.http))[0]).toMatchObject({
      action: 'emergency.inherited',
      detail: { receiverId: cy.id },
    });
    expect((await logOf(cy.http))[0]).toMatchObject({
      action: 'emergency.inherited',
      detail: { ownerId: ann.id },
    });

    const { inherited } = await cy.http.get<{ inherited: unknown[] }>('/api/inherited');
    expect(inherited).toEqual([
      {
        ownerId: ann.id,
        owner: expect.objectContaining({ email: ann.email }),
        sealedVmk: 'v1.sealed-for-cy',
        vaults: [
          {
            id: vault.id,
            keyVersion: 1,
            keyWrapped: 'v1.vault-key',
            encryptedName: 'v1.name',
          },
        ],
      },
    ]);
    for (const other of [dee, ann]) {
      await expect(other.http.get('/api/inherited')).resolves.toEqual({ inherited: [] });
    }

    // The receiver reads the owner's vault and writes nothing into it.
    await expect(cy.http.get(`/api/vaults/${vault.id}/folders`)).resolves.toMatchObject({
      folders: [{ id: vault.folderId }],
    });
    await expect(cy.http.get(`/api/folders/${vault.folderId}/items`)).resolves.toMatchObject({
      access: 'read',
      items: [{ id: vault.itemId }],
    });
    const write = { folderId: vault.folderId, ciphertext: 'v1.x', version: 0, keyVersion: 1 };
    expect(await failureOf(cy.http.put(`/api/items/${randomUUID()}`, write))).toMatchObject({
      status: 403,
    });
    for (const path of [
      `/api/vaults/${vault.id}/folders`,
      `/api/folders/${vault.folderId}/items`,
    ]) {
      expect(await failureOf(dee.http.get(path))).toMatchObject({ status: 404 });
    }
  });

  it('refuses the owner, another household, an unreleased request and a re-issued kit', async () => {
    const ann = await person('ann');
    const eve = await person('eve');
    const fay = await person('fay');
    joinOrganisation(service, eve, eve, 'admin');
    joinOrganisation(service, ann, fay, 'beneficiary');
    const parts = await withKit(ann);
    const both = [parts(1), parts(2)];
    const waiting = await start(ann.email, parts(1));
    await addPart(waiting.code, parts(2));
    expect(await failureOf(claim(fay.http, waiting.code, both))).toMatchObject({
      code: 'not_released',
    });
    const code = await released(ann, parts, eve, fay);
    expect(await failureOf(claim(ann.http, code, both))).toMatchObject({ code: 'own_vault' });
    expect(await failureOf(claim(eve.http, code, both))).toMatchObject({
      code: 'other_household',
    });
    await expect(claim(fay.http, code, both)).resolves.toMatchObject({});

    const again = await released(ann, parts, fay);
    await withKit(ann);
    expect(await failureOf(claim(fay.http, again, both))).toMatchObject({ code: 'gone' });
  });
});

describe('signing up to receive a vault', () => {
  it('joins the owner’s household as a beneficiary, who may then claim', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann);
    const code = await released(ann, parts);
    const http = visitor();
    const signUp = (fingerprints: string[]) =>
      http.post<{ totpSecret: string }>('/api/signup', {
        email: 'heir@example.com',
        authKey: newAuthKey(),
        record: sampleRecord,
        emergencyCode: code.toLowerCase(),
        fingerprints,
      });
    expect(await failureOf(signUp([parts(1)]))).toMatchObject({ code: 'parts_required' });
    const { totpSecret } = await signUp([parts(1), parts(2)]);
    const info = await http.post<{ id: string; role: string }>('/api/signup/totp', {
      code: authenticatorCode(totpSecret, service.now()),
    });
    expect(info.role).toBe('beneficiary');
    const household = (id: string) =>
      service.db
        .prepare<[string], { tenant_id: string }>(
          'SELECT tenant_id FROM tenant_members WHERE account_id = ?',
        )
        .get(id)?.tenant_id;
    expect(household(info.id)).toBeDefined();
    expect(household(info.id)).toBe(household(ann.id));
    await expect(
      http.post(`/api/emergency/r/${code}/claim`, { fingerprints: [parts(1), parts(2)] }),
    ).resolves.toMatchObject({ owner: { email: ann.email } });
  });
});

describe('recovering one’s own vault', () => {
  it('needs the parts and the code, and sets the password only in the browser that passed', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann);
    const code = await released(ann, parts);
    const browser = visitor();
    const recover = (fingerprints: string[], totp: string) =>
      browser.post<{ wrappedVmk: string; record: unknown }>(`/api/emergency/r/${code}/recover`, {
        fingerprints,
        code: totp,
      });
    const totp = () => authenticatorCode(ann.totpSecret, service.now());
    expect(await failureOf(recover([parts(1)], totp()))).toMatchObject({
      code: 'parts_required',
    });
    expect(await failureOf(recover([parts(1), parts(2)], '000000'))).toMatchObject({
      code: 'bad_code',
    });
    const answer = await recover([parts(1), parts(2)], totp());
    expect(answer.record).toEqual(sampleRecord);

    const authKey = newAuthKey();
    const body = { kdf: sampleRecord.kdf, authKey, wrappedVmk: 'v1.rewrapped-vmk' };
    const setPassword = (http: CookieClient) =>
      http.post(`/api/emergency/r/${code}/recover/password`, body);
    expect(await failureOf(setPassword(visitor()))).toMatchObject({ code: 'not_recovering' });
    expect(await failureOf(setPassword(ann.http))).toMatchObject({ code: 'not_recovering' });
    await setPassword(browser);
    expect(await failureOf(ann.http.get('/api/me'))).toMatchObject({ status: 401 });
    await expect(browser.get('/api/me')).resolves.toMatchObject({
      email: ann.email,
      record: { wrappedVmk: 'v1.rewrapped-vmk' },
    });
    expect(await failureOf(setPassword(browser))).toMatchObject({ code: 'not_recovering' });
    const recovery = (await logOf(browser))
      .map((entry) => entry.action)
      .filter((action) => action.startsWith('recovery.'));
    expect(recovery).toEqual(['recovery.password_reset', 'recovery.failed', 'recovery.failed']);

    const login = (key: string) => visitor().post('/api/login', { email: ann.email, authKey: key });
    expect(await failureOf(login(ann.authKey))).toMatchObject({ status: 401 });
    await expect(login(authKey)).resolves.toMatchObject({});
  });

  it('is rate-limited', async () => {
    const ann = await person('ann');
    const parts = await withKit(ann);
    const code = await released(ann, parts);
    const recover = () =>
      visitor().post(`/api/emergency/r/${code}/recover`, {
        fingerprints: [parts(1), parts(2)],
        code: '000000',
      });
    for (let i = 0; i < 5; i += 1) await failureOf(recover());
    expect(await failureOf(recover())).toMatchObject({ status: 429 });
  });
});

describe('a nominated partner', () => {
  it('asks, waits the owner’s days, and alone claims the sealed key', async () => {
    const ann = await person('ann');
    const bo = await person('bo');
    const cy = await person('cy');
    expect(await failureOf(ann.http.get('/api/emergency/nominee'))).toMatchObject({ status: 404 });
    expect(
      await failureOf(
        ann.http.put('/api/emergency/nominee', {
          nomineeId: ann.id,
          sealedVmk: 'v1.x',
          delayDays: 3,
        }),
      ),
    ).toMatchObject({ status: 404 });
    await ann.http.put('/api/emergency/nominee', {
      nomineeId: bo.id,
      sealedVmk: 'v1.sealed-for-bo',
      delayDays: 3,
    });
    await expect(ann.http.get('/api/emergency/nominee')).resolves.toEqual({
      id: bo.id,
      email: bo.email,
      delayDays: 3,
    });
    expect(
      await failureOf(cy.http.post(`/api/emergency/nominations/${ann.id}/request`)),
    ).toMatchObject({ status: 404 });
    const asked = await bo.http.post<Request>(`/api/emergency/nominations/${ann.id}/request`);
    expect(asked).toMatchObject({ state: 'waiting' });
    expect(mailsTo(ann.email)).toHaveLength(1);
    // Asking again while the request is open starts nothing new.
    await bo.http.post(`/api/emergency/nominations/${ann.id}/request`);
    const started = (await logOf(ann.http)).filter((entry) => entry.action === 'emergency.started');
    expect(started).toEqual([expect.objectContaining({ detail: { by: 'nominee' } })]);
    const { nominations } = await bo.http.get<{ nominations: unknown[] }>(
      '/api/emergency/nominations',
    );
    expect(nominations).toEqual([
      {
        id: ann.id,
        ownerEmail: ann.email,
        delayDays: 3,
        latest: { code: asked.code, state: 'waiting', releaseAt: asked.releaseAt },
      },
    ]);
    const claim = (http: CookieClient) => http.post(`/api/emergency/r/${asked.code}/claim`, {});
    expect(await failureOf(claim(bo.http))).toMatchObject({ code: 'not_released' });
    await wait(3 * DAY, bo, cy);
    expect(await failureOf(claim(cy.http))).toMatchObject({ status: 404 });
    await expect(claim(bo.http)).resolves.toMatchObject({
      sealedVmk: 'v1.sealed-for-bo',
      owner: { email: ann.email },
    });
  });

  it('is stopped by the owner', async () => {
    const ann = await person('ann');
    const bo = await person('bo');
    await ann.http.put('/api/emergency/nominee', {
      nomineeId: bo.id,
      sealedVmk: 'v1.sealed-for-bo',
      delayDays: 7,
    });
    const asked = await bo.http.post<Request>(`/api/emergency/nominations/${ann.id}/request`);
    const { requests } = await ann.http.get<{ requests: { id: string; kind: string }[] }>(
      '/api/emergency/requests',
    );
    expect(requests).toMatchObject([{ kind: 'nominee' }]);
    await ann.http.post(`/api/emergency/requests/${requests[0]!.id}/cancel`);
    await wait(7 * DAY, bo);
    expect(await failureOf(bo.http.post(`/api/emergency/r/${asked.code}/claim`, {}))).toMatchObject(
      { code: 'gone' },
    );
  });
});
