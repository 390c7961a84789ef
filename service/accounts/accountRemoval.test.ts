import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CookieClient } from '../../web/core/api';
import { createVault, listVaults } from '../../web/core/operations';
import {
  addVaultMember,
  convertToSharedVault,
  listVaultMembers,
  type SharingSession,
} from '../../web/core/sharing';
import { failureOf, newClient, suspendAccount } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount } from '../testing/devices';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';
import { DELETION_DELAY_MS } from './deletionRoutes';

let service: TestService;

const sessionOf = (account: TestAccount): SharingSession => ({
  vmk: account.vmk,
  keyPair: account.keyPair,
  me: { id: account.id, email: account.email, record: { publicKey: account.publicKey } },
});
const personOf = (account: TestAccount) => ({
  id: account.id,
  email: account.email,
  publicKey: account.publicKey,
});

beforeAll(async () => {
  service = await startTestService();
});
afterAll(() => service.close());

async function askForDeletion(account: TestAccount) {
  const answer = await account.app.post<{ deletionDueAt: number }>('/api/me/deletion', {
    authKey: account.authKey,
    totp: authenticatorCode(account.totpSecret, service.now()),
  });
  service.advance(30_000);
  return answer.deletionDueAt;
}

/** The account signed in on another browser. */
async function signIn(client: CookieClient, account: TestAccount) {
  await client.post('/api/login', { email: account.email, authKey: account.authKey });
  await client.post('/api/login/totp', {
    code: authenticatorCode(account.totpSecret, service.now()),
  });
  service.advance(30_000);
}

/** Any request at all, as another browser would make: due deletions happen first. */
const poke = () => failureOf(newClient(service).get('/api/me'));

const accountCount = (id: string) =>
  (service.db.prepare('SELECT COUNT(*) AS n FROM accounts WHERE id = ?').get(id) as { n: number })
    .n;

describe('account deletion', () => {
  it('signs every device and every other browser out at once', async () => {
    const dee = await accountWithKeys(service, 'dee@example.com');
    const phone = await addDevice(service, dee, 'Phone');
    const other = newClient(service);
    await signIn(other, dee);
    await expect(other.get('/api/me')).resolves.toMatchObject({ id: dee.id });

    const dueAt = await askForDeletion(dee);
    expect(await failureOf(phone.http.get('/api/vaults'))).toMatchObject({ status: 401 });
    expect(await failureOf(other.get('/api/me'))).toMatchObject({ status: 401 });
    await expect(dee.app.get('/api/me')).resolves.toMatchObject({ deletionDueAt: dueAt });
  });

  it('happens at the due time; a shared vault stays with its other members', async () => {
    const ann = await accountWithKeys(service, 'ann@example.com');
    const bo = await accountWithKeys(service, 'bo@example.com');
    const cy = await accountWithKeys(service, 'cy@example.com');
    const shared = await convertToSharedVault(
      ann.app,
      sessionOf(ann),
      await createVault(ann.app, sessionOf(ann), 'Family'),
    );
    await addVaultMember(ann.app, sessionOf(ann), shared, personOf(bo), 'member');
    await addVaultMember(ann.app, sessionOf(ann), shared, personOf(cy), 'member');
    const own = await createVault(ann.app, sessionOf(ann), 'Mine');

    const dueAt = await askForDeletion(ann);
    expect(dueAt).toBe(service.now() - 30_000 + DELETION_DELAY_MS);
    service.advance(DELETION_DELAY_MS - 60_000);
    await poke();
    expect(accountCount(ann.id)).toBe(1);

    service.advance(60_000);
    await poke();
    expect(accountCount(ann.id)).toBe(0);
    const vaultOf = (id: string) =>
      service.db.prepare('SELECT id FROM vaults WHERE id = ?').get(id);
    expect(vaultOf(own.id)).toBeUndefined();
    expect(vaultOf(shared.id)).toBeDefined();

    await signIn(bo.app, bo);
    const seen = (await listVaults(bo.app, sessionOf(bo))).find((vault) => vault.id === shared.id);
    expect(seen?.name).toBe('Family');
    const members = await listVaultMembers(bo.app, sessionOf(bo), seen!);
    expect(members.map((member) => [member.email, member.role]).sort()).toEqual([
      ['bo@example.com', 'owner'],
      ['cy@example.com', 'owner'],
    ]);
  });

  it('is undone by keeping the account before the due time', async () => {
    const eve = await accountWithKeys(service, 'eve@example.com');
    await askForDeletion(eve);
    const again = newClient(service);
    await signIn(again, eve);
    await again.post('/api/me/deletion/cancel', {});
    service.advance(DELETION_DELAY_MS);
    await signIn(again, eve);
    await expect(again.get('/api/me')).resolves.toMatchObject({ id: eve.id });
  });
});

describe('suspension', () => {
  it('shows in the account description', async () => {
    const fay = await accountWithKeys(service, 'fay@example.com');
    await expect(fay.app.get('/api/me')).resolves.toMatchObject({ suspended: false });
    suspendAccount(service, fay.id);
    await expect(fay.app.get('/api/me')).resolves.toMatchObject({ suspended: true });
  });
});
