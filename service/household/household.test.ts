import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { CookieClient } from '../../web/core/api';
import { failureOf, newAuthKey, newClient, sampleRecord, signUp } from '../testing/accounts';
import { joinOrganisation } from '../testing/tenants';
import { authenticatorCode, startTestService, type TestService } from '../testing/testService';

const DAY = 24 * 60 * 60_000;

let service: TestService;
let mail: string;
let ann: Awaited<ReturnType<typeof signUp>>;

beforeEach(async () => {
  mail = mkdtempSync(join(tmpdir(), 'household-mail-'));
  service = await startTestService(':memory:', { mailDrop: mail });
  ann = await signUp(service, 'ann@example.com');
});
afterEach(async () => {
  await service.close();
  rmSync(mail, { recursive: true, force: true });
});

/** The token of the last invitation mailed to `email`. */
const tokenMailedTo = (email: string): string => {
  const texts = readdirSync(mail)
    .sort()
    .map((name) => readFileSync(join(mail, name), 'utf8'))
    .filter((text) => text.startsWith(`To: ${email}\n`));
  const link = /\/join\?token=([\w-]+)/.exec(texts.at(-1) ?? '');
  if (!link) throw new Error(`no invitation mailed to ${email}`);
  return link[1]!;
};

const invite = (http: CookieClient, email: string, role: string) =>
  http.post<{ id: string; email: string; role: string; expiresAt: string }>('/api/invites', {
    email,
    role,
  });

const joinWith = async (email: string, inviteToken: string) => {
  const http = newClient(service);
  const { totpSecret } = await http.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey: newAuthKey(),
    record: sampleRecord,
    inviteToken,
  });
  const me = await http.post<{ id: string; role: string }>('/api/signup/totp', {
    code: authenticatorCode(totpSecret, service.now()),
  });
  service.advance(30_000);
  return { http, ...me };
};

/** An account of Ann's household with this role. */
const inHousehold = async (email: string, role: 'admin' | 'member' | 'beneficiary') => {
  const account = await signUp(service, email);
  joinOrganisation(service, ann, account, role);
  return account;
};

describe('invitations', () => {
  it.each([
    ['admin', 'member', 'ok'],
    ['admin', 'beneficiary', 'ok'],
    ['admin', 'admin', 'not_allowed'],
    ['member', 'beneficiary', 'ok'],
    ['member', 'member', 'not_allowed'],
    ['member', 'admin', 'not_allowed'],
    ['beneficiary', 'beneficiary', 'not_allowed'],
  ] as const)('lets an %s invite a %s: %s', async (inviter, role, outcome) => {
    const http =
      inviter === 'admin' ? ann.http : (await inHousehold('cy@example.com', inviter)).http;
    const result = await failureOf(invite(http, 'dee@example.com', role));
    if (outcome === 'ok') expect(result).toBe('no failure');
    else expect(result).toMatchObject({ status: 403, code: outcome });
  });

  it('mails a single-use link; the sign-up joins the household with the role', async () => {
    const made = await invite(ann.http, '  Bo@Example.com ', 'member');
    expect(made).toMatchObject({ email: 'bo@example.com', role: 'member' });
    expect(Date.parse(made.expiresAt)).toBe(service.now() + 7 * DAY);
    const files = readdirSync(mail);
    expect(files).toHaveLength(1);
    expect(statSync(join(mail, files[0]!)).mode & 0o777).toBe(0o600);
    const token = tokenMailedTo('bo@example.com');

    const stranger = newClient(service);
    await expect(stranger.get(`/api/join/${token}`)).resolves.toEqual({
      email: 'bo@example.com',
      tenantName: 'ann@example.com',
      role: 'member',
    });
    const bo = await joinWith('bo@example.com', token);
    expect(bo.role).toBe('member');
    const members =
      await ann.http.get<{ email: string; role: string; pending: boolean }[]>('/api/members');
    expect(members.map(({ email, role, pending }) => ({ email, role, pending }))).toEqual([
      { email: 'ann@example.com', role: 'admin', pending: false },
      { email: 'bo@example.com', role: 'member', pending: false },
    ]);
    await expect(ann.http.get('/api/invites')).resolves.toEqual([]);

    // Spent: neither the link nor a second sign-up takes it again.
    expect(await failureOf(stranger.get(`/api/join/${token}`))).toMatchObject({
      status: 404,
      code: 'invite_invalid',
    });
    expect(await failureOf(joinWith('bo@example.com', token))).toMatchObject({
      code: 'invite_invalid',
    });
  });

  it('marks a member who has not confirmed the authenticator as pending', async () => {
    await invite(ann.http, 'bo@example.com', 'beneficiary');
    await newClient(service).post('/api/signup', {
      email: 'bo@example.com',
      authKey: newAuthKey(),
      record: sampleRecord,
      inviteToken: tokenMailedTo('bo@example.com'),
    });
    const members = await ann.http.get<{ email: string; pending: boolean }[]>('/api/members');
    expect(members.find((member) => member.email === 'bo@example.com')?.pending).toBe(true);
  });

  it('refuses a sign-up with another e-mail, and leaves the invitation open', async () => {
    await invite(ann.http, 'bo@example.com', 'member');
    const token = tokenMailedTo('bo@example.com');
    expect(await failureOf(joinWith('eve@example.com', token))).toMatchObject({
      status: 403,
      code: 'invite_email_mismatch',
    });
    const eve = service.db
      .prepare("SELECT count(*) AS n FROM accounts WHERE email = 'eve@example.com'")
      .get();
    expect(eve).toEqual({ n: 0 });
    await expect(joinWith('bo@example.com', token)).resolves.toMatchObject({ role: 'member' });
  });

  it('lapses after 7 days, and then makes room for a new invitation', async () => {
    await invite(ann.http, 'bo@example.com', 'member');
    const token = tokenMailedTo('bo@example.com');
    expect(await failureOf(invite(ann.http, 'bo@example.com', 'beneficiary'))).toMatchObject({
      status: 409,
      code: 'already_invited',
    });
    service.advance(7 * DAY);
    expect(await failureOf(joinWith('bo@example.com', token))).toMatchObject({
      status: 404,
      code: 'invite_invalid',
    });
    // Ann's session lapsed too; a new household invites the same e-mail.
    const zoe = await signUp(service, 'zoe@example.com');
    await invite(zoe.http, 'bo@example.com', 'beneficiary');
    await expect(
      joinWith('bo@example.com', tokenMailedTo('bo@example.com')),
    ).resolves.toMatchObject({ role: 'beneficiary' });
  });

  it('is withdrawn by an admin or its inviter only, and then no longer works', async () => {
    const cy = await inHousehold('cy@example.com', 'member');
    const dee = await inHousehold('dee@example.com', 'member');
    const made = await invite(cy.http, 'bo@example.com', 'beneficiary');
    const token = tokenMailedTo('bo@example.com');
    await expect(ann.http.get('/api/invites')).resolves.toEqual([made]);
    expect(await failureOf(dee.http.del(`/api/invites/${made.id}`))).toMatchObject({
      status: 403,
      code: 'not_allowed',
    });
    await cy.http.del(`/api/invites/${made.id}`);
    expect(await failureOf(joinWith('bo@example.com', token))).toMatchObject({
      code: 'invite_invalid',
    });

    const again = await invite(cy.http, 'bo@example.com', 'beneficiary');
    await ann.http.del(`/api/invites/${again.id}`);
    await expect(cy.http.get('/api/invites')).resolves.toEqual([]);
  });

  it("refuses another household's invitations and members", async () => {
    const other = await signUp(service, 'olga@example.com');
    const made = await invite(ann.http, 'bo@example.com', 'member');
    const bo = await joinWith('bo@example.com', tokenMailedTo('bo@example.com'));
    await invite(other.http, 'pat@example.com', 'member');
    await expect(other.http.get('/api/invites')).resolves.toHaveLength(1);
    await expect(ann.http.get('/api/invites')).resolves.toEqual([]);

    const again = await invite(ann.http, 'cy@example.com', 'member');
    expect(await failureOf(other.http.del(`/api/invites/${again.id}`))).toMatchObject({
      status: 404,
    });
    expect(
      await failureOf(other.http.put(`/api/members/${bo.id}/role`, { role: 'beneficiary' })),
    ).toMatchObject({ status: 404 });
    const members = await other.http.get<{ email: string }[]>('/api/members');
    expect(members.map((member) => member.email)).toEqual(['olga@example.com']);
    expect(made.id).not.toBe(again.id);
  });
});

describe('members', () => {
  it('are the admin alone before anyone joined, without founding a household', async () => {
    await expect(ann.http.get('/api/members')).resolves.toEqual([
      { id: ann.id, email: 'ann@example.com', role: 'admin', pending: false },
    ]);
    expect(service.db.prepare('SELECT count(*) AS n FROM tenants').get()).toEqual({ n: 0 });
  });
});

describe('roles', () => {
  it('are set by admins, never on their own account, to a household role only', async () => {
    const bo = await inHousehold('bo@example.com', 'member');
    expect(
      await failureOf(ann.http.put(`/api/members/${ann.id}/role`, { role: 'member' })),
    ).toMatchObject({ status: 403, code: 'own_role' });
    expect(
      await failureOf(ann.http.put(`/api/members/${bo.id}/role`, { role: 'owner' })),
    ).toMatchObject({ status: 400 });
    expect(
      await failureOf(bo.http.put(`/api/members/${ann.id}/role`, { role: 'beneficiary' })),
    ).toMatchObject({ status: 403, code: 'admin_only' });
    expect(await failureOf(bo.http.get('/api/members'))).toMatchObject({
      status: 403,
      code: 'admin_only',
    });

    await ann.http.put(`/api/members/${bo.id}/role`, { role: 'beneficiary' });
    await expect(bo.http.get('/api/me')).resolves.toMatchObject({ role: 'beneficiary' });
    expect(await failureOf(invite(bo.http, 'cy@example.com', 'beneficiary'))).toMatchObject({
      code: 'not_allowed',
    });
  });

  it('keep a beneficiary from folders of their own, shares and shared vaults', async () => {
    const bo = await inHousehold('bo@example.com', 'beneficiary');
    const vault = { id: 'bo-vault', kind: 'personal', encryptedName: 'v1.n', keyWrapped: 'v1.k' };
    await bo.http.post('/api/vaults', vault);
    const folder = {
      id: 'f1',
      wrappedFolderKey: 'v1.f',
      encryptedName: 'v1.n',
      vaultKeyVersion: 1,
    };
    for (const [path, body] of [
      ['/api/vaults/bo-vault/folders', folder],
      ['/api/vaults/bo-vault/convert', {}],
      ['/api/folders/f1/shares', {}],
    ] as const) {
      expect(await failureOf(bo.http.post(path, body))).toMatchObject({
        status: 403,
        code: 'beneficiary',
      });
    }
  });
});
