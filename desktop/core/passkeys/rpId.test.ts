import { describe, expect, it } from 'vitest';
import { PasskeyError } from './passkeyError';
import { resolveRpId } from './rpId';

const appOrigin = `android:apk-key-hash:${'A'.repeat(42)}w`;

const outcome = (origin: unknown, rpId?: unknown): string => {
  try {
    return resolveRpId(origin, rpId).rpId;
  } catch (error) {
    return error instanceof PasskeyError ? error.code : String(error);
  }
};

describe('resolveRpId', () => {
  it.each([
    ['https://example.co.uk', undefined, 'example.co.uk'],
    ['https://login.example.co.uk', 'example.co.uk', 'example.co.uk'],
    ['https://login.example.co.uk', 'co.uk', 'bad_rp_id'],
    ['https://example.co.uk', 'uk', 'bad_rp_id'],
    ['https://co.uk', undefined, 'bad_rp_id'],
    ['https://login.example.com', 'EXAMPLE.com', 'example.com'],
    ['https://example.com', 'other.com', 'bad_rp_id'],
    ['https://badexample.com', 'example.com', 'bad_rp_id'],
    ['https://192.168.1.10', undefined, 'bad_rp_id'],
    ['https://[::1]', undefined, 'bad_rp_id'],
    ['https://example.com', '10.0.0.1', 'bad_rp_id'],
    ['http://localhost:8080', undefined, 'localhost'],
    ['http://app.localhost', 'app.localhost', 'app.localhost'],
    ['https://localhost', undefined, 'localhost'],
    ['http://127.0.0.1', undefined, 'insecure_origin'],
    ['http://example.com', undefined, 'insecure_origin'],
    ['ftp://example.com', undefined, 'insecure_origin'],
    ['nonsense', undefined, 'bad_origin'],
    [42, undefined, 'bad_origin'],
    [appOrigin, 'Example.COM.', 'example.com'],
    [appOrigin, 'localhost', 'localhost'],
    [appOrigin, undefined, 'bad_rp_id'],
    [appOrigin, 'co.uk', 'bad_rp_id'],
    [appOrigin, '10.1.2.3', 'bad_rp_id'],
    [appOrigin, 'exa_mple.com', 'bad_rp_id'],
    [appOrigin, `${'a'.repeat(250)}.com`, 'bad_rp_id'],
    ['android:apk-key-hash:short', 'example.com', 'bad_origin'],
  ])('%s with rpId %s → %s', (origin, rpId, expected) => {
    expect(outcome(origin, rpId)).toBe(expected);
  });

  it('marks app origins', () => {
    expect(resolveRpId(appOrigin, 'example.com')).toEqual({
      rpId: 'example.com',
      origin: appOrigin,
      app: true,
    });
    expect(resolveRpId('https://example.com:8443/path')).toEqual({
      rpId: 'example.com',
      origin: 'https://example.com:8443',
      app: false,
    });
  });
});
