import { beforeAll, describe, expect, it } from 'vitest';
import type { ServiceClient } from '../api';
import {
  AD_LABELS,
  b64uEncode,
  createTenantSigningKey,
  decryptJson,
  newBoxKeyPair,
  newSignKeyPair,
  randomKey,
  signMemberCertificate,
  signPolicy,
  type Bytes,
  type SignKeyPair,
} from '../crypto';
import { defaultPolicy, normalisePolicy } from './policy';
import { isCertified, loadTenant, loadTenantPolicy } from './tenant';

/** A service that answers GETs from `served` and keeps what is PUT; it can be made to lie. */
function fakeService(served: Record<string, unknown>) {
  const puts: { path: string; body: unknown }[] = [];
  const http = {
    get: async (path: string) => served[path] ?? {},
    put: async (path: string, body: unknown) => {
      puts.push({ path, body });
      served[path] = body;
      return {};
    },
  } as unknown as ServiceClient;
  return { http, puts, served };
}

let vmk: Bytes;
let organisation: { keyPair: SignKeyPair; publicKey: string };
let foreign: SignKeyPair;
beforeAll(async () => {
  vmk = await randomKey();
  const made = await createTenantSigningKey({});
  organisation = { keyPair: made.keyPair, publicKey: made.publicKey };
  foreign = await newSignKeyPair();
});

const policyOf = (version: number, minLength = 12) => ({
  version,
  minLength,
  requireClasses: ['digits'],
});
const keysRecord = () => ({
  tenantId: 'org-1',
  signPublicKey: organisation.publicKey,
  sealed: { sign: 'v1.x' },
});

/** A service with the organisation pinned and `accepted` as the last accepted policy. */
async function pinnedService(accepted?: number) {
  const service = fakeService({ '/api/tenant/keys': keysRecord() });
  const tenant = (await loadTenant(service.http, { vmk }))!;
  if (accepted !== undefined) {
    service.served['/api/tenant/policy'] = await signPolicy(
      organisation.keyPair,
      'org-1',
      policyOf(accepted),
    );
    await loadTenantPolicy(service.http, tenant, { vmk });
  }
  service.puts.length = 0;
  return { ...service, tenant };
}

describe('organisation trust', () => {
  it('is nothing outside an organisation, with the default policy', async () => {
    const { http } = fakeService({});
    const tenant = await loadTenant(http, { vmk });
    expect(tenant).toBeUndefined();
    expect(await loadTenantPolicy(http, tenant, { vmk })).toEqual({
      policy: { ...defaultPolicy, version: 0 },
      source: 'none',
    });
  });

  it('pins the key on first sight, sealed under the master key for this organisation', async () => {
    const { http, puts } = fakeService({ '/api/tenant/keys': keysRecord() });
    const tenant = await loadTenant(http, { vmk });
    const pin = { signPublicKey: organisation.publicKey, policy: null };
    expect(tenant).toEqual({ ...keysRecord(), keyChanged: false, pin });
    expect(puts.map((put) => put.path)).toEqual(['/api/me/tenant-pin']);
    const { sealedPin } = puts[0]!.body as { sealedPin: string };
    expect(await decryptJson(vmk, AD_LABELS.organisationPin + 'org-1', sealedPin)).toEqual(pin);
    await expect(
      decryptJson(vmk, AD_LABELS.organisationPin + 'org-2', sealedPin),
    ).rejects.toMatchObject({ code: 'DECRYPT_FAILED' });

    // Read again: the pin is there, nothing is stored.
    expect(await loadTenant(http, { vmk })).toEqual(tenant);
    expect(puts).toHaveLength(1);
  });

  it('pins anew when the stored pin does not open', async () => {
    const { http, puts } = fakeService({
      '/api/tenant/keys': keysRecord(),
      '/api/me/tenant-pin': { sealedPin: 'v1.garbage.garbage' },
    });
    expect((await loadTenant(http, { vmk }))?.pin).toEqual({
      signPublicKey: organisation.publicKey,
      policy: null,
    });
    expect(puts).toHaveLength(1);
  });

  it('gives the defaults without a problem when no policy was ever accepted or served', async () => {
    const { http, tenant } = await pinnedService();
    expect(await loadTenantPolicy(http, tenant, { vmk })).toEqual({
      policy: normalisePolicy(undefined),
      source: 'none',
    });
  });

  it('accepts a policy signed by the pinned key and pins it; the same version again is not stored again', async () => {
    const { http, tenant, puts, served } = await pinnedService();
    const signed = await signPolicy(organisation.keyPair, 'org-1', policyOf(2));
    served['/api/tenant/policy'] = signed;
    const expected = { policy: normalisePolicy(policyOf(2)), source: 'server' };
    expect(await loadTenantPolicy(http, tenant, { vmk })).toEqual(expected);
    expect(tenant.pin.policy).toEqual(signed);
    expect(puts).toHaveLength(1);
    expect((await loadTenant(http, { vmk }))?.pin.policy).toEqual(signed);

    expect(await loadTenantPolicy(http, tenant, { vmk })).toEqual(expected);
    expect(puts).toHaveLength(1);
  });

  it.each([
    ['an older version', 'rollback', () => signPolicy(organisation.keyPair, 'org-1', policyOf(4))],
    ['a foreign signature', 'bad_signature', () => signPolicy(foreign, 'org-1', policyOf(9))],
    [
      'a signature for another organisation',
      'bad_signature',
      () => signPolicy(organisation.keyPair, 'org-2', policyOf(9)),
    ],
    [
      'a changed member',
      'bad_signature',
      async () => ({
        ...(await signPolicy(organisation.keyPair, 'org-1', policyOf(9))),
        policy: policyOf(9, 4),
      }),
    ],
    ['no signature', 'bad_signature', async () => ({ policy: policyOf(9) })],
    ['no policy', 'missing', async () => ({})],
  ])('falls back to the pinned policy for %s (%s)', async (_, problem, serve) => {
    const { http, tenant, puts, served } = await pinnedService(5);
    served['/api/tenant/policy'] = await serve();
    expect(await loadTenantPolicy(http, tenant, { vmk })).toEqual({
      policy: normalisePolicy(policyOf(5)),
      source: 'pinned',
      problem,
    });
    expect(puts).toEqual([]);
  });

  it('falls back to the defaults when nothing was accepted and the policy is forged', async () => {
    const { http, tenant, served } = await pinnedService();
    served['/api/tenant/policy'] = await signPolicy(foreign, 'org-1', policyOf(1));
    expect(await loadTenantPolicy(http, tenant, { vmk })).toEqual({
      policy: normalisePolicy(undefined),
      source: 'none',
      problem: 'bad_signature',
    });
  });

  it('never trusts a changed organisation key, even with a policy it signed', async () => {
    const { http, served } = await pinnedService(5);
    const replacement = await createTenantSigningKey({});
    served['/api/tenant/keys'] = { ...keysRecord(), signPublicKey: replacement.publicKey };
    served['/api/tenant/policy'] = await signPolicy(replacement.keyPair, 'org-1', policyOf(6));
    const tenant = (await loadTenant(http, { vmk }))!;
    expect(tenant.keyChanged).toBe(true);
    expect(tenant.pin.signPublicKey).toBe(organisation.publicKey);
    expect(await loadTenantPolicy(http, tenant, { vmk })).toEqual({
      policy: normalisePolicy(policyOf(5)),
      source: 'pinned',
      problem: 'key_changed',
    });
  });

  it('certifies members only with the pinned key, for their own id and keys', async () => {
    const { tenant } = await pinnedService();
    const keys = {
      publicKey: await b64uEncode((await newBoxKeyPair()).publicKey),
      signPublicKey: await b64uEncode((await newSignKeyPair()).publicKey),
    };
    const certificate = await signMemberCertificate(organisation.keyPair, 'org-1', 'm-1', keys);
    const member = { id: 'm-1', ...keys, certificate };
    expect(await isCertified(tenant, member)).toBe(true);
    expect(await isCertified(tenant, { ...member, id: 'm-2' })).toBe(false);
    expect(
      await isCertified(tenant, {
        ...member,
        certificate: await signMemberCertificate(foreign, 'org-1', 'm-1', keys),
      }),
    ).toBe(false);
    expect(await isCertified(tenant, { ...member, certificate: null })).toBe(false);
    expect(await isCertified(tenant, { id: 'm-1', publicKey: keys.publicKey, certificate })).toBe(
      false,
    );
    expect(await isCertified({ ...tenant, keyChanged: true }, member)).toBe(false);
    expect(await isCertified(undefined, member)).toBe(false);
  });
});
