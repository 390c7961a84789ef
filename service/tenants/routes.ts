import type { Accounts } from '../accounts/accounts';
import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import type { Devices } from '../devices/devices';
import { HttpError, badRequest, notFound } from '../http/errors';
import { bytesField, textField } from '../http/fields';
import type { Route } from '../http/router';
import type { Realtime } from '../realtime/hub';
import { canonicalJson } from '../signatures/canonicalJson';
import { POLICY_CONTEXT } from '../signatures/contexts';
import { verifyBase64url } from '../signatures/devices';
import { memberCertified } from '../signatures/members';
import { signedMessage } from '../signatures/signatures';
import type { Clock } from '../vaults/clock';
import { idParam } from '../vaults/fields';
import { createRecoveryStore } from '../recovery/store';
import { createOffboarding } from './offboarding';
import { createTeamActivity } from './teamActivity';
import { createTenants, recordPublicKey, type MemberRow, type TenantRow } from './tenants';

const SEALED_FORM = /^v1\.[A-Za-z0-9_-]{1,1024}$/;
const MAX_VERSION = 2147483647;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * The organisation's signing key and signed policy, and each member's pin. The
 * key is published once; a policy is kept only when that key signed it and its
 * version is above the stored one, so the service never serves a policy the
 * organisation did not sign.
 */
export function tenantRoutes(
  context: ServiceContext,
  {
    accounts,
    auth,
    realtime,
    devices,
    clock,
  }: { accounts: Accounts; auth: Auth; realtime: Realtime; devices: Devices; clock: Clock },
): Route[] {
  const tenants = createTenants(context);
  const offboarding = createOffboarding(context, { tenants, devices, clock });
  const activity = createTeamActivity(context);
  const recovery = createRecoveryStore(context);

  const admin = (accountId: string) => {
    if (accounts.byId(accountId)?.role !== 'admin') throw new HttpError(403, 'admin_only');
  };

  /** The caller's organisation; 404 outside one. */
  const tenantOf = (accountId: string): TenantRow => {
    const tenant = tenants.ofAccount(accountId);
    if (!tenant) throw notFound();
    return tenant;
  };

  /** Another current member of the caller's organisation, named in the path; 404 for anyone else. */
  const memberOf = (tenant: TenantRow, id: string | undefined): MemberRow => {
    const member = tenants.member(tenant.id, idParam(id));
    if (!member) throw notFound();
    return member;
  };

  const memberView = (tenantId: string) => (row: MemberRow) => ({
    id: row.id,
    email: row.email,
    role: row.role,
    publicKey: recordPublicKey(row.record),
    ...(row.sign_public_key ? { signPublicKey: row.sign_public_key } : {}),
    certificate: row.certificate,
    recovery: recovery.enrolment(tenantId, row.id) !== undefined,
  });

  return [
    {
      method: 'GET',
      pattern: '/api/tenant/keys',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = tenants.ofAccount(accountId);
        if (!tenant?.sign_public_key) return {};
        const sealed = JSON.parse(tenant.sealed ?? '{}') as Record<string, string>;
        const key = recovery.key(tenant.id);
        return {
          tenantId: tenant.id,
          signPublicKey: tenant.sign_public_key,
          recovery: key ? { publicKey: key.publicKey, certificate: key.certificate } : null,
          sealed: { sign: sealed[accountId] ?? null, recovery: key?.sealed[accountId] ?? null },
        };
      },
    },
    {
      method: 'PUT',
      pattern: '/api/tenant/keys',
      handle(request) {
        const { accountId } = auth.caller(request);
        admin(accountId);
        const { body } = request;
        bytesField(body, 'signPublicKey', 32);
        const sealed = body.sealed;
        if (
          !isObject(sealed) ||
          !Object.values(sealed).every(
            (value) => typeof value === 'string' && SEALED_FORM.test(value),
          )
        ) {
          throw badRequest();
        }
        const tenant = tenants.ensure(accountId);
        const admins = tenants
          .members(tenant.id)
          .filter((member) => member.role === 'admin')
          .map((member) => member.accountId);
        const sealedFor = Object.keys(sealed);
        if (sealedFor.length !== admins.length || !admins.every((id) => sealedFor.includes(id))) {
          throw new HttpError(409, 'stale_admins');
        }
        if (
          !tenants.setKeys(
            tenant.id,
            body.signPublicKey as string,
            sealed as Record<string, string>,
          )
        ) {
          throw new HttpError(409, 'keys_exist');
        }
        return { tenantId: tenant.id };
      },
    },
    {
      method: 'GET',
      pattern: '/api/tenant/policy',
      handle(request) {
        const tenant = tenants.ofAccount(auth.caller(request).accountId);
        return tenant?.policy ? (JSON.parse(tenant.policy) as unknown) : {};
      },
    },
    {
      method: 'PUT',
      pattern: '/api/tenant/policy',
      handle(request) {
        const { accountId } = auth.caller(request);
        admin(accountId);
        const tenant = tenants.ofAccount(accountId);
        if (!tenant?.sign_public_key) throw new HttpError(403, 'no_tenant_key');
        const { policy } = request.body;
        bytesField(request.body, 'signature', 64);
        const signature = request.body.signature as string;
        const text = canonicalJson(policy);
        const version = isObject(policy) ? policy.version : undefined;
        if (
          text === undefined ||
          !Number.isSafeInteger(version) ||
          (version as number) < 1 ||
          (version as number) > MAX_VERSION
        ) {
          throw badRequest();
        }
        const message = signedMessage(POLICY_CONTEXT, tenant.id, text);
        if (!verifyBase64url(tenant.sign_public_key, signature, message))
          throw new HttpError(400, 'bad_signature');
        if (!tenants.setPolicy(tenant.id, { policy: policy as { version: number }, signature })) {
          throw new HttpError(409, 'stale_policy');
        }
        for (const member of tenants.members(tenant.id))
          realtime.notify(member.accountId, { t: 'policy.changed' });
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/tenant/members',
      handle(request) {
        const tenant = tenants.ofAccount(auth.caller(request).accountId);
        return tenant ? tenants.memberRows(tenant.id).map(memberView(tenant.id)) : [];
      },
    },
    {
      method: 'PUT',
      pattern: '/api/tenant/members/:id/certificate',
      handle(request) {
        const { accountId } = auth.caller(request);
        admin(accountId);
        const tenant = tenantOf(accountId);
        if (!tenant.sign_public_key) throw new HttpError(403, 'no_tenant_key');
        const member = memberOf(tenant, request.params.id);
        bytesField(request.body, 'certificate', 64);
        const certificate = request.body.certificate as string;
        const publicKey = recordPublicKey(member.record);
        // A member who never signed in has no signing key to vouch for yet.
        if (!publicKey || !member.sign_public_key) throw new HttpError(409, 'not_signed_in_yet');
        const keys = { id: member.id, publicKey, signPublicKey: member.sign_public_key };
        if (!memberCertified(tenant.sign_public_key, tenant.id, keys, certificate))
          throw new HttpError(400, 'bad_signature');
        tenants.setCertificate(tenant.id, member.id, certificate);
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/tenant/members/:id/offboard',
      handle(request) {
        const { accountId } = auth.caller(request);
        admin(accountId);
        const tenant = tenantOf(accountId);
        const member = memberOf(tenant, request.params.id);
        if (member.id === accountId) throw new HttpError(400, 'own_offboard');
        const done = offboarding.offboard(tenant.id, member.id);
        for (const deviceId of done.deviceIds) realtime.revoked(deviceId);
        for (const id of done.touched) realtime.notify(id, { t: 'sync' });
        return { devices: done.deviceIds.length, folders: done.folders, vaults: done.vaults };
      },
    },
    {
      method: 'GET',
      pattern: '/api/tenant/audit',
      handle(request) {
        const { accountId } = auth.caller(request);
        admin(accountId);
        const tenant = tenantOf(accountId);
        const before = request.query.get('before');
        if (before === null) return activity.page(tenant.id);
        if (!/^[1-9][0-9]{0,15}$/.test(before)) throw badRequest();
        return activity.page(tenant.id, Number(before));
      },
    },
    {
      method: 'GET',
      pattern: '/api/me/tenant-pin',
      handle(request) {
        const sealedPin = tenants.pin(auth.caller(request).accountId);
        return sealedPin === undefined ? {} : { sealedPin };
      },
    },
    {
      method: 'PUT',
      pattern: '/api/me/tenant-pin',
      handle(request) {
        const { accountId } = auth.caller(request);
        tenants.savePin(accountId, textField(request.body, 'sealedPin', 16384));
        return {};
      },
    },
  ];
}
