import type { Accounts } from '../accounts/accounts';
import type { Auth } from '../auth/auth';
import type { ServiceContext } from '../context';
import { HttpError, badRequest } from '../http/errors';
import { bytesField, textField } from '../http/fields';
import type { Route } from '../http/router';
import type { Realtime } from '../realtime/hub';
import { canonicalJson } from '../signatures/canonicalJson';
import { POLICY_CONTEXT } from '../signatures/contexts';
import { verifyBase64url } from '../signatures/devices';
import { signedMessage } from '../signatures/signatures';
import { createTenants } from './tenants';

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
  { accounts, auth, realtime }: { accounts: Accounts; auth: Auth; realtime: Realtime },
): Route[] {
  const tenants = createTenants(context);

  const admin = (accountId: string) => {
    if (accounts.byId(accountId)?.role !== 'admin') throw new HttpError(403, 'admin_only');
  };

  return [
    {
      method: 'GET',
      pattern: '/api/tenant/keys',
      handle(request) {
        const { accountId } = auth.caller(request);
        const tenant = tenants.ofAccount(accountId);
        if (!tenant?.sign_public_key) return {};
        const sealed = JSON.parse(tenant.sealed ?? '{}') as Record<string, string>;
        return {
          tenantId: tenant.id,
          signPublicKey: tenant.sign_public_key,
          sealed: { sign: sealed[accountId] ?? null },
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
