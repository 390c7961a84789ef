import type { Accounts } from '../accounts/accounts';
import type { Authenticator } from '../accounts/authenticator';
import { recordField } from '../accounts/fields';
import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import type { Devices } from '../devices/devices';
import type { MailDrop } from '../household/mailDrop';
import { HttpError, badRequest, notFound } from '../http/errors';
import { bytesField, textField } from '../http/fields';
import type { Route } from '../http/router';
import type { Realtime } from '../realtime/hub';
import { hashAuthKey } from '../secrets/hashing';
import { recoveryKeyCertified } from '../signatures/recovery';
import { createTenants, type TenantRow } from '../tenants/tenants';
import { idParam } from '../vaults/fields';
import { createRecoveryStore, secretMatches, type RequestRow } from './store';

const SEALED_FORM = /^v1\.[A-Za-z0-9_-]{1,1024}$/;
const TOKEN_FORM = /^[A-Za-z0-9_-]{43}$/;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function sealedText(body: Record<string, unknown>, name: string): string {
  const value = body[name];
  if (typeof value !== 'string' || !SEALED_FORM.test(value)) throw badRequest();
  return value;
}

/** A base64url X25519 public key. */
function publicKeyField(body: Record<string, unknown>, name: string): string {
  bytesField(body, name, 32);
  return body[name] as string;
}

/**
 * Administrator recovery. Administrators publish a recovery key that the
 * organisation key certified; members who agree seal their master key to it.
 * A request sends the member a link that lasts a day; the member's device
 * registers a request key with an authenticator code, an administrator
 * answers with the master key re-sealed to that key, and the member sets a
 * new password with the reset secret the key step handed out. The service
 * only ever holds sealed keys.
 */
export function recoveryRoutes(
  context: ServiceContext,
  {
    accounts,
    auth,
    authenticator,
    devices,
    realtime,
    mail,
  }: {
    accounts: Accounts;
    auth: Auth;
    authenticator: Authenticator;
    devices: Devices;
    realtime: Realtime;
    mail: MailDrop;
  },
): Route[] {
  const tenants = createTenants(context);
  const store = createRecoveryStore(context);

  /** The caller's organisation, for administrators only. */
  const adminTenant = (accountId: string): TenantRow => {
    if (accounts.byId(accountId)?.role !== 'admin') throw new HttpError(403, 'admin_only');
    const tenant = tenants.ofAccount(accountId);
    if (!tenant) throw notFound();
    return tenant;
  };

  /** The organisation's administrators. */
  const admins = (tenantId: string): string[] =>
    tenants
      .members(tenantId)
      .filter((member) => member.role === 'admin')
      .map((member) => member.accountId);

  const requestOf = (tenantId: string, id: string | undefined): RequestRow => {
    const row = store.request(tenantId, idParam(id));
    if (!row) throw notFound();
    return row;
  };

  const linkOf = (token: string | undefined): RequestRow => {
    if (!token || !TOKEN_FORM.test(token)) throw notFound();
    const row = store.byToken(token);
    if (!row) throw notFound();
    return row;
  };

  const emailOf = (accountId: string): string => accounts.byId(accountId)?.email ?? '';

  const tell = (accountId: string, subject: string, body: string) => {
    const to = emailOf(accountId);
    if (to) mail({ to, subject, body });
  };

  return [
    {
      method: 'GET',
      pattern: '/api/me/recovery',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = tenants.ofAccount(accountId);
        if (!tenant || !store.key(tenant.id)) return { available: false, enrolled: false };
        return { available: true, enrolled: store.enrolment(tenant.id, accountId) !== undefined };
      },
    },
    {
      method: 'PUT',
      pattern: '/api/me/recovery',
      handle(request) {
        const { accountId } = auth.caller(request);
        const recoveryPublicKey = publicKeyField(request.body, 'recoveryPublicKey');
        const sealedVmk = sealedText(request.body, 'sealedVmk');
        const tenant = tenants.ofAccount(accountId);
        const key = tenant ? store.key(tenant.id) : null;
        if (!tenant || !key) throw new HttpError(409, 'recovery_off');
        if (key.publicKey !== recoveryPublicKey) throw new HttpError(409, 'stale_recovery_key');
        store.enrol(tenant.id, accountId, recoveryPublicKey, sealedVmk);
        return {};
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/me/recovery',
      handle(request) {
        store.leave(auth.caller(request).accountId);
        return {};
      },
    },
    {
      method: 'PUT',
      pattern: '/api/tenant/recovery',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = adminTenant(accountId);
        if (!tenant.sign_public_key) throw new HttpError(403, 'no_tenant_key');
        const { body } = request;
        const publicKey = publicKeyField(body, 'publicKey');
        bytesField(body, 'certificate', 64);
        const certificate = body.certificate as string;
        const sealed = body.sealed;
        if (
          !isObject(sealed) ||
          !Object.values(sealed).every((v) => typeof v === 'string' && SEALED_FORM.test(v))
        )
          throw badRequest();
        if (!recoveryKeyCertified(tenant.sign_public_key, tenant.id, publicKey, certificate))
          throw new HttpError(400, 'bad_signature');
        const current = admins(tenant.id);
        const sealedFor = Object.keys(sealed);
        if (sealedFor.length !== current.length || !current.every((id) => sealedFor.includes(id)))
          throw new HttpError(409, 'stale_admins');
        const stored = { publicKey, certificate, sealed: sealed as Record<string, string> };
        if (!store.enable(tenant.id, stored)) throw new HttpError(409, 'recovery_on');
        return {};
      },
    },
    {
      method: 'DELETE',
      pattern: '/api/tenant/recovery',
      handle(request) {
        const tenant = adminTenant(auth.caller(request).accountId);
        if (!store.disable(tenant.id)) throw new HttpError(409, 'recovery_off');
        return {};
      },
    },
    {
      // Administrators who joined after recovery was turned on hold no copy
      // of its key until an administrator who does hands them one.
      method: 'GET',
      pattern: '/api/tenant/recovery/sealed',
      handle(request) {
        const tenant = adminTenant(auth.caller(request).accountId);
        const key = store.key(tenant.id);
        return {
          missing: key ? admins(tenant.id).filter((id) => !Object.hasOwn(key.sealed, id)) : [],
        };
      },
    },
    {
      method: 'POST',
      pattern: '/api/tenant/recovery/sealed',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = adminTenant(accountId);
        const { body } = request;
        const publicKey = publicKeyField(body, 'publicKey');
        const sealed = body.sealed;
        if (
          !isObject(sealed) ||
          Object.keys(sealed).length === 0 ||
          !Object.values(sealed).every((v) => typeof v === 'string' && SEALED_FORM.test(v))
        )
          throw badRequest();
        const key = store.key(tenant.id);
        if (!key) throw new HttpError(409, 'recovery_off');
        if (!Object.hasOwn(key.sealed, accountId)) throw new HttpError(409, 'no_recovery_key');
        if (key.publicKey !== publicKey) throw new HttpError(409, 'stale_recovery_key');
        const current = admins(tenant.id);
        if (!Object.keys(sealed).every((id) => current.includes(id)))
          throw new HttpError(409, 'stale_admins');
        if (!store.addSealed(tenant.id, publicKey, sealed as Record<string, string>))
          throw new HttpError(409, 'stale_recovery_key');
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/tenant/recovery/requests',
      handle(request) {
        const tenant = adminTenant(auth.caller(request).accountId);
        return store.openRequests(tenant.id).map((row) => ({
          id: row.id,
          userId: row.account_id,
          email: emailOf(row.account_id),
          state: row.state,
          sealedVmk: store.enrolment(tenant.id, row.account_id)?.sealed_vmk ?? null,
          requestPublicKey: row.request_public_key,
        }));
      },
    },
    {
      method: 'POST',
      pattern: '/api/tenant/recovery/requests',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = adminTenant(accountId);
        const userId = idParam(textField(request.body, 'userId', 200));
        if (!store.key(tenant.id)) throw new HttpError(409, 'recovery_off');
        if (userId === accountId) throw new HttpError(409, 'own_recovery');
        if (!tenants.member(tenant.id, userId)) throw notFound();
        if (!store.enrolment(tenant.id, userId)) throw new HttpError(409, 'not_enrolled');
        if (store.openRequestOf(userId)) throw new HttpError(409, 'recovery_open');
        const { id, token } = store.start(tenant.id, userId, accountId);
        tell(
          userId,
          'Recover your Tessalock account',
          `${emailOf(accountId)}, an administrator of your organisation, started a recovery of ` +
            `your account.\n\nOpen this link on the device you will use. It works for one day:\n` +
            `/recover/${token}\n\nIf you did not ask for this, tell your administrators at once.`,
        );
        return { id };
      },
    },
    {
      method: 'POST',
      pattern: '/api/tenant/recovery/requests/:id/cancel',
      handle(request) {
        const tenant = adminTenant(auth.caller(request).accountId);
        const row = requestOf(tenant.id, request.params.id);
        if (!store.cancel(row)) throw notFound();
        tell(
          row.account_id,
          'The recovery of your Tessalock account was cancelled',
          'An administrator cancelled the recovery of your account. Its link no longer works.',
        );
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/tenant/recovery/requests/:id/answer',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = adminTenant(accountId);
        const row = requestOf(tenant.id, request.params.id);
        const resealedVmk = sealedText(request.body, 'resealedVmk');
        if (row.account_id === accountId) throw new HttpError(409, 'own_recovery');
        if (row.state !== 'keyed' || !store.answer(row.id, resealedVmk))
          throw new HttpError(409, 'not_keyed');
        tell(
          row.account_id,
          'Your Tessalock account was unlocked by an administrator',
          `${emailOf(accountId)} unlocked your account. Choose a new master password on the ` +
            'device that shows the recovery page.',
        );
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/recovery/r/:token',
      handle(request) {
        const row = linkOf(request.params.token);
        return { email: emailOf(row.account_id) };
      },
    },
    {
      method: 'POST',
      pattern: '/api/recovery/r/:token/key',
      handle(request) {
        const row = linkOf(request.params.token);
        const requestPublicKey = publicKeyField(request.body, 'requestPublicKey');
        const code = textField(request.body, 'code', 32);
        const account = accounts.byId(row.account_id);
        if (!account) throw notFound();
        accounts.checkNotPaused(account);
        if (row.state !== 'started') throw new HttpError(409, 'already_keyed');
        if (!authenticator.check(account, code)) throw new HttpError(401, 'bad_code');
        const resetSecret = store.setRequestKey(row.id, requestPublicKey);
        if (!resetSecret) throw new HttpError(409, 'already_keyed');
        return { resetSecret };
      },
    },
    {
      method: 'GET',
      pattern: '/api/recovery/r/:token/answer',
      handle(request) {
        const row = linkOf(request.params.token);
        if (row.state !== 'answered') return { state: row.state };
        const account = accounts.byId(row.account_id);
        if (!account) throw notFound();
        // Only what checks the opened key against the account: the password
        // wrap is left out, so the link cannot be used to guess the password.
        const { publicKey, wrappedPrivateKey } = JSON.parse(account.record) as Record<
          string,
          unknown
        >;
        return {
          state: row.state,
          resealedVmk: row.resealed_vmk,
          record: { publicKey, wrappedPrivateKey },
        };
      },
    },
    {
      method: 'POST',
      pattern: '/api/recovery/r/:token/password',
      async handle(request) {
        const row = linkOf(request.params.token);
        const { body } = request;
        const resetSecret = textField(body, 'resetSecret', 64);
        const authKey = bytesField(body, 'authKey', 32);
        if (row.state !== 'answered') throw new HttpError(409, 'not_answered');
        if (!secretMatches(resetSecret, row.reset_secret_hash))
          throw new HttpError(403, 'bad_reset_secret');
        const account = accounts.byId(row.account_id);
        if (!account) throw notFound();
        const current = JSON.parse(account.record) as Record<string, unknown>;
        const record = recordField({
          record: { ...current, kdf: body.kdf, wrappedVmk: body.wrappedVmk },
        });
        const authHash = await hashAuthKey(authKey);
        if (!store.finish(row.id)) throw new HttpError(409, 'not_answered');
        if (!accounts.setPassword(account, authHash, record))
          throw new HttpError(409, 'password_changed');
        // The member proved the account on this browser only: every other
        // place it is signed in goes.
        store.endSessions(account.id);
        for (const device of devices.list(account.id))
          if (device.revoked_at === null && devices.revoke(device.id)) realtime.revoked(device.id);
        tell(
          account.id,
          'Your Tessalock master password was reset',
          'Your master password was reset through administrator recovery. Every device was ' +
            'signed out.',
        );
        return {};
      },
    },
  ];
}
