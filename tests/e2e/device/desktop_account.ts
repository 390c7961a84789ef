// Makes an account with a device of this computer, as a sign-in of the desktop
// core would store it, and prints the state store's entries as one JSON line.
//   tsx tests/e2e/device/desktop_account.ts SERVICE_ORIGIN EMAIL PASSWORD
import { confirmSignUpTotp, signUp } from '../../../web/core/account';
import { createHttp } from '../../../web/core/api';
import { wrapDeviceKeys } from '../../../web/core/crypto';
import { registerDevice } from '../../../web/core/devices';
import { totpCode } from '../../../web/core/otp';
import { cookieJarFetch } from '../../../service/testing/testService';

const [origin, email, password] = process.argv.slice(2);
if (!origin || !email || !password)
  throw new Error('usage: desktop_account.ts SERVICE_ORIGIN EMAIL PASSWORD');

const web = createHttp({ base: origin, fetch: cookieJarFetch().fetch });
const created = await signUp(web, { email, password });
const { vmk } = await confirmSignUpTotp(web, created, totpCode(created.totpSecret).code);
const me = await web.get<{ id: string; record: unknown; signPublicKey?: string }>('/api/me');
const self = await registerDevice(web, { vmk, me, platform: 'desktop', name: 'This computer' });
const tokens = await web.post<{ accessToken: string; refreshToken: string }>(
  `/api/devices/${encodeURIComponent(self.deviceId)}/tokens`,
);
console.log(
  JSON.stringify({
    server: origin,
    account: { userId: me.id, email, record: me.record },
    device: {
      deviceId: self.deviceId,
      wrapped: await wrapDeviceKeys(vmk, self.deviceId, self.device),
    },
    tokens: { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken },
  }),
);
