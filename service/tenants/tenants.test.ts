import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import {
  createTenantSigningKey,
  newSignKeyPair,
  openTenantSigningKey,
  signPolicy,
  type SignKeyPair,
} from '../../web/core/crypto';
import { loadTenant, loadTenantPolicy, normalisePolicy } from '../../web/core/organisations';
import { connectRealtime, type RealtimeSocketConstructor } from '../../web/core/realtime';
import { failureOf } from '../testing/accounts';
import { accountWithKeys, addDevice, type TestAccount } from '../testing/devices';
import { startTestService, type TestService } from '../testing/testService';

let service: TestService;
let ann: TestAccount;
let organisation: { keyPair: SignKeyPair; tenantId: string };
beforeEach(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  const made = await createTenantSigningKey({ [ann.id]: ann.publicKey });
  const { tenantId } = await ann.app.put<{ tenantId: string }>('/api/tenant/keys', {
    signPublicKey: made.publicKey,
    sealed: made.sealedFor,
  });
  organisation = { keyPair: made.keyPair, tenantId };
});
afterEach(() => service.close());

const publish = (
  version: number,
  keyPair = organisation.keyPair,
  tenantId = organisation.tenantId,
) =>
  signPolicy(keyPair, tenantId, {
    version,
    minLength: 14,
    requireClasses: ['symbols', 'lower'],
  }).then((signed) => ann.app.put('/api/tenant/policy', signed));

describe('organisation keys, policy and pin through the service', () => {
  it('pins the published key on first sight and gives each administrator the sealed signing key', async () => {
    const tenant = await loadTenant(ann.app, { vmk: ann.vmk });
    expect(tenant).toMatchObject({
      tenantId: organisation.tenantId,
      keyChanged: false,
      pin: { policy: null },
    });
    expect(
      await openTenantSigningKey(
        (tenant!.sealed as { sign: string }).sign,
        ann.keyPair,
        tenant!.signPublicKey,
      ),
    ).toEqual(organisation.keyPair);
    expect(await ann.app.get('/api/me/tenant-pin')).toEqual({
      sealedPin: expect.stringMatching(/^v1\./),
    });
    expect(await loadTenant(ann.app, { vmk: ann.vmk })).toEqual(tenant);

    const bo = await accountWithKeys(service, 'bo@example.com');
    expect(await loadTenant(bo.app, { vmk: bo.vmk })).toBeUndefined();
  });

  it('serves only policies the organisation key signed, each newer than the last, and tells the members', async () => {
    const device = await addDevice(service, ann, 'Laptop');
    const events: string[] = [];
    let wake = () => {};
    const connection = connectRealtime({
      http: device.http,
      base: service.url,
      deviceId: device.self.deviceId,
      WebSocket: WebSocket as unknown as RealtimeSocketConstructor,
      onEvent: (name) => (events.push(name), wake()),
    });
    const until = async (name: string) => {
      while (!events.includes(name)) await new Promise<void>((resolve) => (wake = resolve));
    };
    await until('sync');

    const tenant = await loadTenant(ann.app, { vmk: ann.vmk });
    expect(await loadTenantPolicy(ann.app, tenant, { vmk: ann.vmk })).toEqual({
      policy: normalisePolicy(undefined),
      source: 'none',
    });
    await publish(1);
    await until('policy.changed');
    connection.close();
    const expected = {
      policy: {
        ...normalisePolicy({ version: 1, minLength: 14 }),
        requireClasses: ['lower', 'symbols'],
      },
      source: 'server',
    };
    expect(await loadTenantPolicy(ann.app, tenant, { vmk: ann.vmk })).toEqual(expected);
    expect((await loadTenant(ann.app, { vmk: ann.vmk }))?.pin.policy?.policy.version).toBe(1);

    expect(await failureOf(publish(1))).toMatchObject({ status: 409, code: 'stale_policy' });
    expect(await failureOf(publish(2, await newSignKeyPair()))).toMatchObject({
      status: 400,
      code: 'bad_signature',
    });
    expect(await failureOf(publish(2, organisation.keyPair, 'another-organisation'))).toMatchObject(
      { status: 400, code: 'bad_signature' },
    );
    const signed = await signPolicy(organisation.keyPair, organisation.tenantId, { version: 2 });
    expect(
      await failureOf(
        ann.app.put('/api/tenant/policy', { ...signed, policy: { version: 2, hibp: false } }),
      ),
    ).toMatchObject({ code: 'bad_signature' });
    expect(
      await failureOf(ann.app.put('/api/tenant/policy', { ...signed, policy: 'v2' })),
    ).toMatchObject({ status: 400, code: 'bad_request' });
    await publish(3);
    expect(await loadTenantPolicy(ann.app, tenant, { vmk: ann.vmk })).toMatchObject({
      policy: { version: 3 },
      source: 'server',
    });
  });

  it('publishes the organisation key once, sealed for exactly its administrators', async () => {
    const again = await createTenantSigningKey({ [ann.id]: ann.publicKey });
    expect(
      await failureOf(
        ann.app.put('/api/tenant/keys', {
          signPublicKey: again.publicKey,
          sealed: again.sealedFor,
        }),
      ),
    ).toMatchObject({ status: 409, code: 'keys_exist' });
    const bo = await accountWithKeys(service, 'bo@example.com');
    const forBo = await createTenantSigningKey({ [ann.id]: bo.publicKey });
    expect(
      await failureOf(
        bo.app.put('/api/tenant/keys', { signPublicKey: forBo.publicKey, sealed: forBo.sealedFor }),
      ),
    ).toMatchObject({ status: 409, code: 'stale_admins' });
    expect(
      await failureOf(
        bo.app.put('/api/tenant/policy', await signPolicy(forBo.keyPair, 'x', { version: 1 })),
      ),
    ).toMatchObject({ status: 403, code: 'no_tenant_key' });
  });
});
