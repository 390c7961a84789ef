import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { deriveLoginKeys } from '../../web/core/crypto';
import { fastKdf, weak } from '../../web/core/crypto/testing';
import { ensureAccountSigningKey } from '../../web/core/devices/signingKey';
import {
  certifyMembers,
  createTenantKeys,
  loadBusiness,
  type Business,
} from '../../web/core/organisations';
import {
  answerRecoveryRequest,
  cancelRecoveryRequest,
  disableTenantRecovery,
  enableTenantRecovery,
  enrolRecovery,
  getRecoveryLink,
  listRecoveryRequests,
  pollRecoveryAnswer,
  requestMemberRecovery,
  sealRecoveryForNewAdmins,
  setRecoveredPassword,
  startRecoveryLink,
} from '../../web/core/recovery';
import { failureOf, newClient } from '../testing/accounts';
import { accountWithKeys, type TestAccount } from '../testing/devices';
import { joinOrganisation, sessionOf } from '../testing/tenants';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';

let mail: string;
let service: TestService;
let ann: TestAccount;
let bo: TestAccount;
let cy: TestAccount;
let business: Business;

beforeEach(async () => {
  mail = mkdtempSync(join(tmpdir(), 'recovery-mail-'));
  service = await startTestService(':memory:', { mailDrop: mail });
  ann = await accountWithKeys(service, 'ann@example.com');
  bo = await accountWithKeys(service, 'bo@example.com');
  cy = await accountWithKeys(service, 'cy@example.com');
  joinOrganisation(service, ann, bo);
  joinOrganisation(service, ann, cy);
  await ensureAccountSigningKey(bo.app, { vmk: bo.vmk, me: {} });
  business = await enableTenantRecovery(
    ann.app,
    sessionOf(ann),
    await createTenantKeys(ann.app, sessionOf(ann)),
  );
});
afterEach(async () => {
  await service.close();
  rmSync(mail, { recursive: true, force: true });
});

const mailsTo = (email: string): string[] =>
  readdirSync(mail)
    .sort()
    .map((name) => readFileSync(join(mail, name), 'utf8'))
    .filter((text) => text.startsWith(`To: ${email}\n`));

const linkMailedTo = (email: string): string => {
  const tokens = mailsTo(email).flatMap((text) => /\/recover\/([\w-]+)/.exec(text)?.[1] ?? []);
  if (tokens.length === 0) throw new Error(`no recovery link mailed to ${email}`);
  return tokens.at(-1)!;
};

async function enrol(account: TestAccount) {
  const session = sessionOf(account, 'member');
  await enrolRecovery(account.app, session, await loadBusiness(account.app, session));
}

const code = (account: TestAccount) => {
  service.advance(30_000);
  return authenticatorCode(account.totpSecret, service.now());
};

/** Bo's new browser after the key step. */
async function keyedRequest() {
  await enrol(bo);
  const id = await requestMemberRecovery(ann.app, bo.id);
  const token = linkMailedTo(bo.email);
  const browser = newClient(service);
  const link = await startRecoveryLink(browser, token, ` ${code(bo)} `);
  return { id, token, browser, link };
}

const request = async (id: string) =>
  (await listRecoveryRequests(ann.app)).find((entry) => entry.id === id)!;

describe('administrator recovery through the service', () => {
  it('publishes the certified key and each admin copy, and records agreement', async () => {
    expect(business.tenant?.recovery).toMatchObject({ publicKey: expect.any(String) });
    expect((business.tenant?.sealed as { recovery: string }).recovery).toMatch(/^v1\./);
    expect(await bo.app.get('/api/me/recovery')).toEqual({ available: true, enrolled: false });
    await enrol(bo);
    expect(await bo.app.get('/api/me/recovery')).toEqual({ available: true, enrolled: true });
    const members =
      await ann.app.get<{ email: string; recovery: boolean }[]>('/api/tenant/members');
    expect(members.map((m) => [m.email, m.recovery])).toEqual([
      ['ann@example.com', false],
      ['bo@example.com', true],
      ['cy@example.com', false],
    ]);
  });

  it('walks started, keyed and answered to a new password that signs the other devices out', async () => {
    const { id, token, browser, link } = await keyedRequest();
    expect(await getRecoveryLink(browser, token)).toEqual({ email: bo.email });
    expect(await pollRecoveryAnswer(browser, token, link)).toBeNull();
    const keyed = await request(id);
    expect(keyed).toMatchObject({ state: 'keyed', email: bo.email, userId: bo.id });

    await answerRecoveryRequest(ann.app, sessionOf(ann), business, keyed, link.words.join(' '));
    expect((await request(id)).state).toBe('answered');
    const vmk = await pollRecoveryAnswer(browser, token, link);
    expect(vmk).toEqual(bo.vmk);
    const served = await browser.get<{ record: object }>(`/api/recovery/r/${token}/answer`);
    expect(Object.keys(served.record).sort()).toEqual(['publicKey', 'wrappedPrivateKey']);

    await setRecoveredPassword(browser, token, link, vmk!, 'a brand new password', fastKdf, weak);
    expect(await failureOf(bo.app.get('/api/me'))).toMatchObject({ status: 401 });
    expect(await failureOf(getRecoveryLink(browser, token))).toMatchObject({ status: 404 });
    const { kdf } = await newClient(service).post<{ kdf: typeof fastKdf & { salt: string } }>(
      '/api/prelogin',
      { email: bo.email },
    );
    const { authKey } = await deriveLoginKeys('a brand new password', kdf, weak);
    await expect(
      newClient(service).post('/api/login', { email: bo.email, authKey }),
    ).resolves.toBeDefined();
    expect(mailsTo(bo.email).some((text) => text.includes('was reset'))).toBe(true);
  });

  it.each([
    ['an account that did not agree', () => cy, 'not_enrolled'],
    ['the admin themself', () => ann, 'own_recovery'],
  ])('refuses to start for %s', async (_, who, refusal) => {
    await enrol(bo);
    expect(await failureOf(requestMemberRecovery(ann.app, who().id))).toMatchObject({
      code: refusal,
    });
  });

  it('keeps one open request per member and lets an admin cancel it', async () => {
    await enrol(bo);
    const id = await requestMemberRecovery(ann.app, bo.id);
    const token = linkMailedTo(bo.email);
    expect(await failureOf(requestMemberRecovery(ann.app, bo.id))).toMatchObject({
      code: 'recovery_open',
    });
    await cancelRecoveryRequest(ann.app, id);
    expect(await failureOf(getRecoveryLink(newClient(service), token))).toMatchObject({
      status: 404,
    });
    await expect(requestMemberRecovery(ann.app, bo.id)).resolves.toEqual(expect.any(String));
  });

  it('answers only keyed requests and lets links lapse after a day', async () => {
    await enrol(bo);
    const id = await requestMemberRecovery(ann.app, bo.id);
    const token = linkMailedTo(bo.email);
    expect(
      await failureOf(
        ann.app.post(`/api/tenant/recovery/requests/${id}/answer`, { resealedVmk: 'v1.AAAA' }),
      ),
    ).toMatchObject({ code: 'not_keyed' });
    service.advance(24 * 60 * 60 * 1000);
    expect(await failureOf(getRecoveryLink(newClient(service), token))).toMatchObject({
      status: 404,
    });
  });

  it('needs the member authenticator code for the key step, and pauses after many misses', async () => {
    await enrol(bo);
    await requestMemberRecovery(ann.app, bo.id);
    const token = linkMailedTo(bo.email);
    const browser = newClient(service);
    const failures: unknown[] = [];
    for (let attempt = 0; attempt < 12; attempt += 1)
      failures.push(await failureOf(startRecoveryLink(browser, token, '000000')));
    expect(failures[0]).toMatchObject({ status: 401, code: 'bad_code' });
    expect(failures.at(-1)).toMatchObject({ status: 429 });
  });

  it('sets the password only with the reset secret of the key step', async () => {
    const { id, token, browser, link } = await keyedRequest();
    await answerRecoveryRequest(
      ann.app,
      sessionOf(ann),
      business,
      await request(id),
      link.words.join(' '),
    );
    const vmk = (await pollRecoveryAnswer(browser, token, link))!;
    const other = newClient(service);
    const forged = { ...link, resetSecret: 'A'.repeat(43) };
    expect(
      await failureOf(
        setRecoveredPassword(other, token, forged, vmk, 'guessed one', fastKdf, weak),
      ),
    ).toMatchObject({ status: 403 });
    await expect(bo.app.get('/api/me')).resolves.toBeDefined();
  });

  it('refuses members and other organisations everywhere an admin acts', async () => {
    const { id } = await keyedRequest();
    const outsider = await accountWithKeys(service, 'dee@example.com');
    for (const [account, status] of [
      [cy, 403],
      [outsider, 404],
    ] as const) {
      expect(await failureOf(listRecoveryRequests(account.app))).toMatchObject({ status });
      expect(await failureOf(cancelRecoveryRequest(account.app, id))).toMatchObject({ status });
    }
    joinOrganisation(service, outsider, outsider, 'admin');
    expect(await failureOf(requestMemberRecovery(outsider.app, bo.id))).toMatchObject({
      status: 409,
    });
  });

  it('hands the key to a certified admin who joined later, who can then answer', async () => {
    const dee = await accountWithKeys(service, 'dee@example.com');
    joinOrganisation(service, ann, dee, 'admin');
    await ensureAccountSigningKey(dee.app, { vmk: dee.vmk, me: {} });
    expect(await dee.app.get('/api/tenant/recovery/sealed')).toEqual({ missing: [dee.id] });
    const annBusiness = await loadBusiness(ann.app, sessionOf(ann));
    // Not certified yet: nothing is handed over.
    expect(await sealRecoveryForNewAdmins(ann.app, sessionOf(ann), annBusiness)).toBe(0);
    await certifyMembers(ann.app, sessionOf(ann), annBusiness);
    expect(await sealRecoveryForNewAdmins(ann.app, sessionOf(ann), annBusiness)).toBe(1);
    expect(await sealRecoveryForNewAdmins(ann.app, sessionOf(ann), annBusiness)).toBe(0);

    const { id, link, browser, token } = await keyedRequest();
    const deeBusiness = await loadBusiness(dee.app, sessionOf(dee));
    await answerRecoveryRequest(
      dee.app,
      sessionOf(dee),
      deeBusiness,
      await request(id),
      link.words.join(' '),
    );
    expect(await pollRecoveryAnswer(browser, token, link)).toEqual(bo.vmk);
  });

  it('takes a new admin copy only from a holder, for the current key, never replacing one', async () => {
    const dee = await accountWithKeys(service, 'dee@example.com');
    joinOrganisation(service, ann, dee, 'admin');
    const key = business.tenant!.recovery as { publicKey: string };
    const copy = (business.tenant!.sealed as { recovery: string }).recovery;
    const hand = (
      account: TestAccount,
      sealed: Record<string, string>,
      publicKey = key.publicKey,
    ) => failureOf(account.app.post('/api/tenant/recovery/sealed', { publicKey, sealed }));
    for (const [account, sealed, publicKey, status, code] of [
      [cy, { [dee.id]: copy }, key.publicKey, 403, 'admin_only'],
      [dee, { [dee.id]: copy }, key.publicKey, 409, 'no_recovery_key'],
      [ann, { [dee.id]: copy }, bo.publicKey, 409, 'stale_recovery_key'],
      [ann, { [cy.id]: copy }, key.publicKey, 409, 'stale_admins'],
      [ann, { [ann.id]: copy }, key.publicKey, 409, 'stale_recovery_key'],
      [ann, {}, key.publicKey, 400, undefined],
    ] as const) {
      expect(await hand(account, sealed, publicKey)).toMatchObject({
        status,
        ...(code ? { code } : {}),
      });
    }
    expect(await ann.app.get('/api/tenant/recovery/sealed')).toEqual({ missing: [dee.id] });
    expect(await failureOf(cy.app.get('/api/tenant/recovery/sealed'))).toMatchObject({
      status: 403,
    });
  });

  it('turning it off removes every agreement and ends open requests', async () => {
    const { token } = await keyedRequest();
    await disableTenantRecovery(ann.app, sessionOf(ann));
    expect(await bo.app.get('/api/me/recovery')).toEqual({ available: false, enrolled: false });
    expect(await failureOf(getRecoveryLink(newClient(service), token))).toMatchObject({
      status: 404,
    });
  });
});
