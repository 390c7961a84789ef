import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { signUp } from '../../service/testing/accounts';
import { startTestService, type TestService } from '../../service/testing/testService';
import type { Session } from '../core/account';
import { ApiError, type CookieClient } from '../core/api';
import {
  b64uEncode,
  createTenantSigningKey,
  newBoxKeyPair,
  randomKey,
  signPolicy,
  type SignKeyPair,
} from '../core/crypto';
import { loadBusiness } from './loadBusiness';

let service: TestService;
let http: CookieClient;
let session: Session;
let organisation: { keyPair: SignKeyPair; tenantId: string };
beforeAll(async () => {
  service = await startTestService();
  const made = await signUp(service, 'ann@example.com');
  http = made.http;
  session = {
    me: { id: made.id },
    vmk: await randomKey(),
    keyPair: await newBoxKeyPair(),
  } as unknown as Session;
});
afterAll(() => service.close());

const publish = (version: number, clipClearSeconds: number) =>
  signPolicy(organisation.keyPair, organisation.tenantId, { version, clipClearSeconds }).then(
    (signed) => http.put('/api/tenant/policy', signed),
  );

describe('loading the business state', () => {
  it('finds an organisation and its policy set up after the first load', async () => {
    expect(await loadBusiness(http, session)).toMatchObject({
      tenant: null,
      policy: { source: 'none', policy: { version: 0, clipClearSeconds: 30 } },
    });
    const made = await createTenantSigningKey({
      [session.me.id]: await b64uEncode(session.keyPair.publicKey),
    });
    const { tenantId } = await http.put<{ tenantId: string }>('/api/tenant/keys', {
      signPublicKey: made.publicKey,
      sealed: made.sealedFor,
    });
    organisation = { keyPair: made.keyPair, tenantId };
    await publish(1, 20);
    const loaded = await loadBusiness(http, session);
    expect(loaded.policy).toMatchObject({ source: 'server', policy: { clipClearSeconds: 20 } });
    expect(loaded.signing?.publicKey).toEqual(made.keyPair.publicKey);

    await publish(2, 10);
    expect((await loadBusiness(http, session)).policy.policy).toMatchObject({
      version: 2,
      clipClearSeconds: 10,
    });
  });

  it('keeps the policy when the recovery enrolment cannot be read', async () => {
    // An organisation offering recovery, on a service that cannot answer for the enrolment.
    const withRecovery = {
      ...http,
      get: async <T>(path: string): Promise<T> => {
        if (path === '/api/me/recovery') throw new ApiError(503, 'http_503');
        const answer = await http.get<Record<string, unknown>>(path);
        return (
          path === '/api/tenant/keys' ? { ...answer, recovery: { publicKey: 'k' } } : answer
        ) as T;
      },
    } as CookieClient;
    const loaded = await loadBusiness(withRecovery, session);
    expect(loaded.recovery).toBeNull();
    expect(loaded.policy.policy.clipClearSeconds).toBe(10);
  });
});
