import { beforeAll, describe, expect, it } from 'vitest';
import { ApiError, type ServiceClient } from '../api';
import {
  b64uEncode,
  createTenantSigningKey,
  newBoxKeyPair,
  randomKey,
  verifyPolicy,
  type SignKeyPair,
} from '../crypto';
import { nextPolicyVersion, publishTenantPolicy, type Business } from './business';
import { normalisePolicy } from './policy';
import type { LoadedTenant } from './tenant';

let organisation: SignKeyPair;
let tenant: LoadedTenant;
beforeAll(async () => {
  organisation = (await createTenantSigningKey({})).keyPair;
  const signPublicKey = await b64uEncode(organisation.publicKey);
  tenant = {
    tenantId: 'org-1',
    signPublicKey,
    keyChanged: false,
    pin: { signPublicKey, policy: null },
  };
});

describe('policy versions', () => {
  it.each([
    [{ policy: { version: 4 } }, 2, 5],
    [{ policy: { version: 4 } }, 7, 8],
    [{}, undefined, 1],
    [null, 3, 4],
    [{ policy: { version: 'x' } }, undefined, 1],
  ])('after served %j and pinned %s comes %s', (served, pinned, next) => {
    expect(nextPolicyVersion(served, pinned)).toBe(next);
  });
});

describe('publishing the policy', () => {
  const session = async () => ({
    vmk: await randomKey(),
    keyPair: await newBoxKeyPair(),
    me: { id: 'me', email: 'me@example.com', role: 'admin', record: { publicKey: 'k' } },
  });

  it('signs the normalised policy under the next version; an emptied device limit stays null', async () => {
    const puts: unknown[] = [];
    const http = {
      get: async (path: string) =>
        path === '/api/tenant/policy' ? { policy: { version: 6 } } : {},
      put: async (_: string, body: unknown) => (puts.push(body), {}),
    } as unknown as ServiceClient;
    const pinned = {
      ...tenant,
      pin: { ...tenant.pin, policy: { policy: { version: 9 }, signature: 's' } },
    };
    const business = { tenant: pinned, signing: organisation } as unknown as Business;
    await publishTenantPolicy(http, await session(), business, {
      minLength: 500,
      clipClearSeconds: 20,
      maxDevices: null,
      version: 99,
    });
    const signed = puts[0] as { policy: { version: number }; signature: string };
    expect(signed.policy).toEqual({
      ...normalisePolicy({ clipClearSeconds: 20 }),
      version: 10,
      maxDevices: null,
    });
    await verifyPolicy(tenant.signPublicKey, 'org-1', signed);
  });

  it('needs the signing key', async () => {
    const http = {} as ServiceClient;
    const failure = await publishTenantPolicy(
      http,
      await session(),
      { tenant, signing: null } as unknown as Business,
      {},
    ).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 403, code: 'no_tenant_key' });
  });
});
