import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { auditLabels } from '../../web/core/audit/labels';
import { failureOf, newAuthKey, newClient, signUp } from '../testing/accounts';
import { accountWithKeys, addDevice } from '../testing/devices';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';

let service: TestService;
beforeEach(async () => {
  service = await startTestService();
});
afterEach(() => service.close());

interface Entry {
  id: string;
  at: string;
  action: string;
  detail: Record<string, unknown>;
}

const seed = (accountId: string, count: number) => {
  const insert = service.db.prepare(
    `INSERT INTO audit_events (account_id, device_id, action, detail, received_at)
     VALUES (?, NULL, ?, '{}', ?)`,
  );
  for (let index = 0; index < count; index += 1) insert.run(accountId, `seed.${index}`, index);
};

describe('the activity log', () => {
  it("pages through the caller's own entries, newest first", async () => {
    const ann = await signUp(service, 'ann@example.com');
    const bo = await signUp(service, 'bo@example.com');
    seed(ann.id, 250);
    seed(bo.id, 3);
    const first = await ann.http.get<Entry[]>('/api/audit');
    expect(first).toHaveLength(200);
    expect(first[0]!.action).toBe('seed.249');
    expect(
      first.every((entry, index) => index === 0 || Number(entry.id) < Number(first[index - 1]!.id)),
    ).toBe(true);
    const rest = await ann.http.get<Entry[]>(`/api/audit?before=${first.at(-1)!.id}`);
    expect(rest.map((entry) => entry.action)).toEqual([
      ...Array.from({ length: 50 }, (_, index) => `seed.${49 - index}`),
      'totp.confirmed',
      'account.created',
    ]);
    const bos = await bo.http.get<Entry[]>('/api/audit');
    expect(bos.map((entry) => entry.action)).toEqual([
      'seed.2',
      'seed.1',
      'seed.0',
      'totp.confirmed',
      'account.created',
    ]);
    expect(await failureOf(ann.http.get('/api/audit?before=x'))).toMatchObject({ status: 400 });
    expect(await failureOf(newClient(service).get('/api/audit'))).toMatchObject({ status: 401 });
  });

  it('records sign-ins, failed sign-ins and account changes', async () => {
    const authKey = newAuthKey();
    const ann = await signUp(service, 'ann@example.com', authKey);
    const http = newClient(service);
    expect(
      await failureOf(http.post('/api/login', { email: 'ann@example.com', authKey: newAuthKey() })),
    ).toMatchObject({ status: 401 });
    await http.post('/api/login', { email: 'ann@example.com', authKey });
    expect(await failureOf(http.post('/api/login/totp', { code: '000000' }))).toMatchObject({
      status: 401,
    });
    await http.post('/api/login/totp', { code: authenticatorCode(ann.totpSecret, service.now()) });
    const actions = (await http.get<Entry[]>('/api/audit')).map((entry) => entry.action);
    expect(actions).toEqual([
      'login',
      'login.failed',
      'login.failed',
      'totp.confirmed',
      'account.created',
    ]);
    // Nobody else's attempts land in the log.
    await failureOf(http.post('/api/login', { email: 'nobody@example.com', authKey }));
    expect((await http.get<Entry[]>('/api/audit')).length).toBe(actions.length);
  });

  it('records devices added and removed, with the device', async () => {
    const ann = await accountWithKeys(service, 'ann@example.com');
    const phone = await addDevice(service, ann, 'Phone');
    await ann.app.del(`/api/devices/${phone.self.deviceId}`);
    const entries = await ann.app.get<Entry[]>('/api/audit');
    expect(entries.slice(0, 3).map(({ action, detail }) => ({ action, detail }))).toEqual([
      { action: 'device.revoked', detail: { id: phone.self.deviceId } },
      { action: 'device.tokens_issued', detail: { id: phone.self.deviceId } },
      { action: 'device.added', detail: {} },
    ]);
  });

  it('starts with the account: created, then its authenticator app set up', async () => {
    const ann = await signUp(service, 'ann@example.com');
    const entries = await ann.http.get<Entry[]>('/api/audit');
    expect(entries.map(({ action }) => action).reverse()).toEqual([
      'account.created',
      'totp.confirmed',
    ]);
  });

  it('has every event of the labels the App shows recorded somewhere in the service', () => {
    // Item events come from the devices that saw them; no route withdraws a kit.
    const notFromTheService = (action: string) =>
      action.startsWith('item.') || action === 'kit.deleted';
    const sources = serviceSources();
    const missing = Object.keys(auditLabels).filter(
      (action) => !notFromTheService(action) && !sources.includes(`'${action}'`),
    );
    expect(missing).toEqual([]);
  });
});

/** The text of every service module that is not a test. */
function serviceSources(): string {
  const root = join(import.meta.dirname, '..');
  return readdirSync(root, { recursive: true, encoding: 'utf8' })
    .filter(
      (path) => path.endsWith('.ts') && !path.endsWith('.test.ts') && !path.includes('testing'),
    )
    .map((path) => readFileSync(join(root, path), 'utf8'))
    .join('\n');
}
