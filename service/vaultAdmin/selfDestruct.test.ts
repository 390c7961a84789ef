import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createHttp, type CookieClient } from '../../web/core/api';
import { createAccountKeys } from '../../web/core/crypto';
import { fastKdf, weak } from '../../web/core/crypto/testing';
import {
  ensurePersonalVault,
  listFolders,
  listVaults,
  saveItem,
  setDestroyAfter,
  setReminder,
  uploadFile,
  type OpsSession,
  type OpsVault,
} from '../../web/core/operations';
import { failureOf } from '../testing/accounts';
import {
  authenticatorCode,
  cookieJarFetch,
  startTestService,
  type TestService,
} from '../testing/testService';

const minute = 60_000;
let folder: string;
let service: TestService;
beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), 'destroy-'));
  service = await startTestService(join(folder, 'service.db'));
});
afterAll(async () => {
  await service.close();
  rmSync(folder, { recursive: true, force: true });
});

/** An account with real keys; it records the item ciphertexts and chunk bytes it sends. */
async function account(email: string) {
  const sentBytes: Buffer[] = [];
  const jar = cookieJarFetch();
  const fetch = async (url: string, init: RequestInit = {}) => {
    const path = new URL(url).pathname;
    if (init.body instanceof Uint8Array && path.includes('/chunks/'))
      sentBytes.push(Buffer.from(init.body));
    if (typeof init.body === 'string' && path.startsWith('/api/items/')) {
      const { ciphertext } = JSON.parse(init.body) as { ciphertext?: string };
      if (ciphertext) sentBytes.push(Buffer.from(ciphertext));
    }
    return jar.fetch(url, init);
  };
  const http: CookieClient = createHttp({ base: service.url, fetch });
  const { record, authKey, session } = await createAccountKeys('a long password', fastKdf, weak);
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
  const vault = (await ensurePersonalVault(http, ops)).find((one) => one.kind === 'personal')!;
  return {
    http,
    ops,
    vault,
    sentBytes,
    async signIn() {
      await http.post('/api/login', { email, authKey });
      await http.post('/api/login/totp', { code: authenticatorCode(totpSecret, service.now()) });
      service.advance(30_000);
    },
    async listed(): Promise<OpsVault | undefined> {
      return (await listVaults(http, ops)).find((one) => one.id === vault.id);
    },
  };
}

/** Fills the vault with an item (with a reminder) and a file of a few chunks. */
async function fill(owner: Awaited<ReturnType<typeof account>>) {
  const [first] = await listFolders(owner.http, owner.vault);
  const item = await saveItem(owner.http, first!, {
    value: { type: 'note', title: 'Nobody should see this', fields: {}, attachments: [] },
  });
  await setReminder(owner.http, item.id, {
    email: 'x@example.com',
    expiresOn: '2031-01-01',
    leadDays: 1,
  });
  const bytes = new Uint8Array(70_000).map((_, n) => (n * 7919) % 251);
  await uploadFile(owner.http, first!, bytes);
}

const onDisk = (): Buffer[] =>
  ['service.db', 'service.db-wal']
    .map((name) => join(folder, name))
    .filter((path) => existsSync(path))
    .map((path) => readFileSync(path));

const leftOnDisk = (sent: Buffer[]): number =>
  sent.filter((bytes) => onDisk().some((file) => file.includes(bytes.subarray(0, 64)))).length;

const past = () => new Date(service.now() - minute).toISOString();

describe('self-destruct', () => {
  it('destroys a vault past its time at the next sign-in when there is no grace', async () => {
    const ann = await account('ann@example.com');
    await fill(ann);
    await setDestroyAfter(ann.http, ann.vault, past(), 0);
    expect(await ann.listed()).toBeDefined();
    expect(leftOnDisk(ann.sentBytes)).toBeGreaterThan(0);

    await ann.signIn();
    expect(await ann.listed()).toBeUndefined();
    expect(leftOnDisk(ann.sentBytes)).toBe(0);
  });

  it('starts a countdown with a grace, which a cancel clears', async () => {
    const bo = await account('bo@example.com');
    await setDestroyAfter(bo.http, bo.vault, past(), 60);
    await bo.signIn();
    const countdown = await bo.listed();
    expect(countdown).toMatchObject({
      destroyGraceMinutes: 60,
      destroyPendingAt: new Date(service.now() - 30_000 + 60 * minute).toISOString(),
    });

    await setDestroyAfter(bo.http, bo.vault, null, 0);
    expect(await bo.listed()).toMatchObject({ destroyAfter: null, destroyPendingAt: null });
    service.advance(2 * 60 * minute);
    await bo.signIn();
    expect(await bo.listed()).toBeDefined();
  });

  it('destroys the vault at the first request after an uncancelled countdown ends', async () => {
    const cy = await account('cy@example.com');
    await fill(cy);
    await setDestroyAfter(cy.http, cy.vault, past(), 60);
    await cy.signIn();
    service.advance(59 * minute);
    expect(await cy.listed()).toMatchObject({ destroyGraceMinutes: 60 });
    service.advance(2 * minute);
    expect(await cy.listed()).toBeUndefined();
    expect(leftOnDisk(cy.sentBytes)).toBe(0);
  });

  it('lets no other account set or cancel a vault’s time', async () => {
    const dee = await account('dee@example.com');
    const eve = await account('eve@example.com');
    await setDestroyAfter(dee.http, dee.vault, '2040-01-01T00:00:00.000Z', 0);
    for (const at of [past(), null])
      expect(
        await failureOf(
          eve.http.put(`/api/vaults/${dee.vault.id}/destroy-after`, { at, graceMinutes: 0 }),
        ),
      ).toMatchObject({ status: 404 });
    expect(await dee.listed()).toMatchObject({ destroyAfter: '2040-01-01T00:00:00.000Z' });
    await eve.signIn();
    expect(await dee.listed()).toBeDefined();
  });
});

describe('deleting a vault', () => {
  it('leaves no item ciphertext or chunk bytes in the database or its log', async () => {
    const fay = await account('fay@example.com');
    await fill(fay);
    expect(leftOnDisk(fay.sentBytes)).toBeGreaterThan(0);
    await fay.http.del(`/api/vaults/${fay.vault.id}`);
    expect(await fay.listed()).toBeUndefined();
    expect(leftOnDisk(fay.sentBytes)).toBe(0);
  });
});
