import {
  createApiClient,
  createTokenAuth,
  type ServiceClient,
  type TokenSet,
} from '../../web/core/api';
import { createAccountKeys, type Bytes } from '../../web/core/crypto';
import { fastKdf, weak } from '../../web/core/crypto/testing';
import { registerDevice, type OwnDevice } from '../../web/core/devices';
import { newClient } from './accounts';
import { authenticatorCode, type TestService } from './testService';

/** An account made as the sign-up wizard makes it: real keys, the cookie client signed in. */
export async function accountWithKeys(service: TestService, email: string) {
  const app = newClient(service);
  const { record, authKey, session } = await createAccountKeys(
    'a long enough password',
    fastKdf,
    weak,
  );
  const { totpSecret } = await app.post<{ totpSecret: string }>('/api/signup', {
    email,
    authKey,
    record,
  });
  const me = await app.post<{ id: string }>('/api/signup/totp', {
    code: authenticatorCode(totpSecret, service.now()),
  });
  service.advance(30_000);
  return {
    app,
    email,
    authKey,
    totpSecret,
    id: me.id,
    vmk: session.vmk as Bytes,
    keyPair: session.keyPair,
    publicKey: record.publicKey,
  };
}

export type TestAccount = Awaited<ReturnType<typeof accountWithKeys>>;

export interface TestDevice {
  self: OwnDevice;
  /** The token client of the device. */
  http: ServiceClient;
  tokens: TokenSet;
}

/** Registers a device of the account, with its own token client. */
export async function addDevice(
  service: TestService,
  account: TestAccount,
  name: string,
  platform = 'linux',
): Promise<TestDevice> {
  const me = await account.app.get<{ signPublicKey?: string }>('/api/me');
  const self = await registerDevice(account.app, { vmk: account.vmk, me, platform, name });
  const tokens = await account.app.post<TokenSet>(`/api/devices/${self.deviceId}/tokens`);
  const auth = createTokenAuth({
    base: service.url,
    deviceId: self.deviceId,
    device: self.device,
    tokens,
  });
  return { self, http: createApiClient({ base: service.url, auth }), tokens };
}
