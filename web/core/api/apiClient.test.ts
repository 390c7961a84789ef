import { beforeAll, describe, expect, it } from 'vitest';
import {
  newDeviceKeys,
  SIGNATURE_CONTEXTS,
  b64uDecode,
  verifyDetached,
  devicePublicKeys,
  type DeviceKeys,
} from '../crypto';
import { createApiClient } from './apiClient';
import { ApiError } from './apiError';
import { fakeFetch, jsonResponse, type SentRequest } from './testing';
import { createTokenAuth, type TokenSet } from './tokenAuth';

const base = 'https://vault.example';
const oldTokens: TokenSet = { accessToken: 'old-access', refreshToken: 'old-refresh' };
const newTokens: TokenSet = {
  accessToken: 'new-access',
  refreshToken: 'new-refresh',
  accessExpiresAt: 1,
};
const nonce = 'bm9uY2Utbm9uY2Utbm9uY2Utbm9uY2Utbm9uY2U';

let device: DeviceKeys;
beforeAll(async () => {
  device = await newDeviceKeys();
});

type Answer = (request: SentRequest) => Response | Promise<Response>;

/** A service whose renewal endpoints answer with `renewal` and whose other paths answer with `data`. */
function service(data: Answer, renewal: Partial<Record<'nonce' | 'refresh', Answer>> = {}) {
  const faked = fakeFetch((request) => {
    if (request.url === `${base}/api/token/nonce`)
      return (renewal.nonce ?? (() => jsonResponse(200, { nonce })))(request);
    if (request.url === `${base}/api/token/refresh`)
      return (renewal.refresh ?? (() => jsonResponse(200, newTokens)))(request);
    return data(request);
  });
  const stored: TokenSet[] = [];
  const auth = createTokenAuth({
    base,
    fetch: faked.fetch,
    deviceId: 'device-1',
    device,
    tokens: oldTokens,
    onTokens: (tokens) => void stored.push(tokens),
  });
  const api = createApiClient({ base, fetch: faked.fetch, auth });
  const paths = () => faked.sent.map((request) => request.url.slice(base.length));
  return { api, auth, sent: faked.sent, paths, stored };
}

const refusedUnless =
  (token: string, code = 'not_signed_in'): Answer =>
  (request) =>
    request.headers.authorization === `Bearer ${token}`
      ? jsonResponse(200, { path: request.url })
      : jsonResponse(401, { error: code });

describe('token client', () => {
  it('sends the bearer token and answers without renewal while it is accepted', async () => {
    const { api, paths, sent } = service(refusedUnless('old-access'));
    await expect(api.get('/api/me')).resolves.toEqual({ path: `${base}/api/me` });
    expect(paths()).toEqual(['/api/me']);
    expect(sent[0]).toMatchObject({
      credentials: 'same-origin',
      headers: { authorization: 'Bearer old-access' },
    });
  });

  it('renews once for three requests refused together, then repeats each once', async () => {
    const refusals: Array<() => void> = [];
    const { api, auth, sent, paths, stored } = service((request) => {
      if (request.headers.authorization === 'Bearer new-access')
        return jsonResponse(200, { path: request.url });
      // Hold the refusals until all three requests have arrived.
      return new Promise((resolve) => {
        refusals.push(() => resolve(jsonResponse(401, { error: 'not_signed_in' })));
        if (refusals.length === 3) refusals.forEach((refuse) => refuse());
      });
    });
    const answers = await Promise.all(['/api/a', '/api/b', '/api/c'].map((path) => api.get(path)));
    expect(answers).toEqual(['/api/a', '/api/b', '/api/c'].map((path) => ({ path: base + path })));
    expect(paths().filter((path) => path === '/api/token/nonce')).toHaveLength(1);
    expect(paths().filter((path) => path === '/api/token/refresh')).toHaveLength(1);
    const repeats = sent.filter((request) => request.headers.authorization === 'Bearer new-access');
    expect(repeats.map((request) => request.url).sort()).toEqual(
      ['/api/a', '/api/b', '/api/c'].map((path) => base + path),
    );

    const [nonceRequest, refreshRequest] = sent.filter((request) =>
      request.url.includes('/api/token/'),
    );
    for (const request of [nonceRequest!, refreshRequest!]) {
      expect(request.headers.authorization).toBeUndefined();
      expect(request.credentials).toBe('same-origin');
    }
    expect(JSON.parse(nonceRequest!.body as string)).toEqual({ deviceId: 'device-1' });
    const refresh = JSON.parse(refreshRequest!.body as string) as Record<string, string>;
    expect(refresh).toMatchObject({ deviceId: 'device-1', refreshToken: 'old-refresh', nonce });
    const { signPublicKey } = await devicePublicKeys(device);
    await verifyDetached(
      signPublicKey,
      refresh.signature!,
      SIGNATURE_CONTEXTS.tokenNonce,
      'device-1',
      await b64uDecode(nonce),
    );

    expect(stored).toEqual([newTokens]);
    expect(auth.tokens).toEqual(newTokens);
  });

  it.each([
    ['a refused nonce', { nonce: () => jsonResponse(401, { error: 'not_signed_in' }) }],
    ['a refused refresh', { refresh: () => jsonResponse(401, { error: 'not_signed_in' }) }],
  ])('%s turns the 401 into signed_out', async (_, renewal) => {
    const { api, auth } = service(refusedUnless('new-access'), renewal);
    await expect(api.get('/api/me')).rejects.toMatchObject({ status: 401, code: 'signed_out' });
    expect(auth.tokens).toEqual(oldTokens);
  });

  it('passes device_revoked on when the renewal is refused', async () => {
    const { api } = service(refusedUnless('new-access', 'device_revoked'), {
      nonce: () => jsonResponse(401, { error: 'device_revoked' }),
    });
    await expect(api.get('/api/me')).rejects.toMatchObject({ status: 401, code: 'device_revoked' });
  });

  it('raises a renewal that fails otherwise and keeps the tokens', async () => {
    const { api, auth } = service(refusedUnless('new-access'), {
      refresh: () => Promise.reject(new TypeError('down')),
    });
    await expect(api.get('/api/me')).rejects.toMatchObject({ status: 0, code: 'offline' });
    expect(auth.tokens).toEqual(oldTokens);
  });

  it('raises a second 401 after the repeat without renewing again', async () => {
    const { api, paths } = service(() => jsonResponse(401, { error: 'still_no' }));
    await expect(api.get('/api/me')).rejects.toMatchObject({ status: 401, code: 'still_no' });
    expect(paths()).toEqual(['/api/me', '/api/token/nonce', '/api/token/refresh', '/api/me']);
  });

  it('raises a 401 as it is when the request carried no authorization', async () => {
    const faked = fakeFetch(() => jsonResponse(401, { error: 'not_signed_in' }));
    const auth = createTokenAuth({ base, fetch: faked.fetch, deviceId: 'device-1', device });
    const failure = await createApiClient({ base, fetch: faked.fetch, auth })
      .get('/api/me')
      .catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 401, code: 'not_signed_in' });
    expect(faked.sent).toHaveLength(1);
  });

  it('does not renew on other failures', async () => {
    const { api, paths } = service(() => jsonResponse(403, { error: 'read_only' }));
    await expect(api.get('/api/me')).rejects.toMatchObject({ status: 403, code: 'read_only' });
    expect(paths()).toEqual(['/api/me']);
  });
});
