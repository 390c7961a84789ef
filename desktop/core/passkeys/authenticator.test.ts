import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { fromBase64url, toBase64url } from '../../../web/core/passkeys/base64url';
import {
  authenticatorFlags,
  clientDataJson,
  createPasskey,
  decodeBase64url,
  derSignature,
  signWithPasskey,
} from './authenticator';
import { cborEncode } from './cbor';
import { PasskeyError } from './passkeyError';
import { verifyWithPython } from './testing';

const challenge = toBase64url(new TextEncoder().encode('a challenge of the site'));
const user = { id: toBase64url(new Uint8Array([1, 2, 3])), name: 'ann@example.com' };

const codeOf = async (work: Promise<unknown>): Promise<string> => {
  try {
    await work;
    return 'none';
  } catch (error) {
    return error instanceof PasskeyError ? error.code : String(error);
  }
};

describe('software authenticator', () => {
  it.each([
    [true, 0x5d],
    [false, 0x59],
  ])('makes 148 bytes of authenticator data (uv %s → flags %s)', async (uv, flags) => {
    const made = await createPasskey({ origin: 'https://login.example.com', challenge, user, uv });
    const authData = fromBase64url(made.response.authenticatorData);
    expect(authData.length).toBe(148);
    expect(authData[32]).toBe(flags);
    expect(authData.subarray(37, 53)).toEqual(new Uint8Array(16));
    expect(made.passkey).toMatchObject({
      rpId: 'login.example.com',
      signCount: 0,
      userName: user.name,
    });
    expect(fromBase64url(made.passkey.credentialId).length).toBe(16);
    expect(made.response).toMatchObject({
      type: 'public-key',
      authenticatorAttachment: 'platform',
      publicKeyAlgorithm: -7,
      transports: ['internal', 'hybrid'],
    });
    expect(authenticatorFlags({ uv })).toBe(flags & ~0x40);
  });

  it('passes the independent verifier: creation and assertions, with and without uv', async () => {
    for (const uv of [true, false]) {
      const made = await createPasskey({
        origin: 'https://example.com',
        rpId: 'example.com',
        challenge,
        user,
        uv,
      });
      const signed = await signWithPasskey({
        passkey: made.passkey,
        origin: 'https://www.example.com',
        challenge,
        uv,
      });
      const ownHash = toBase64url(new Uint8Array(32).fill(7));
      const withHash = await signWithPasskey({
        passkey: made.passkey,
        origin: 'https://example.com',
        challenge,
        clientDataHash: ownHash,
        uv,
      });
      expect(withHash.clientDataJSON).toBe('e30');
      const result = verifyWithPython({
        rpId: 'example.com',
        uv,
        registration: made.response,
        assertions: [signed, { ...withHash, clientDataHash: ownHash }],
      });
      expect(result).toEqual({ ok: true, problems: [], status: 0 });
    }
  });

  it('the verifier notices a wrong rpId and a signature over other data', async () => {
    const made = await createPasskey({ origin: 'https://example.com', challenge, user });
    const signed = await signWithPasskey({
      passkey: made.passkey,
      origin: 'https://example.com',
      challenge,
    });
    const other = await signWithPasskey({
      passkey: made.passkey,
      origin: 'https://example.com',
      challenge: toBase64url(new Uint8Array([9])),
    });
    const forged = { ...signed, signature: other.signature };
    const result = verifyWithPython({
      rpId: 'example.org',
      registration: made.response,
      assertions: [forged],
    });
    expect(result.status).toBe(1);
    expect(result.problems).toEqual(
      expect.arrayContaining([
        'rpId hash',
        'assertion 0: rpId hash',
        'assertion 0: signature does not verify',
      ]),
    );
  });

  it('writes client data in its key order, the package name only for an app', () => {
    const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);
    expect(
      text(
        clientDataJson({
          type: 'webauthn.get',
          challenge: 'abc',
          origin: 'https://a.example',
          packageName: 'x',
        }),
      ),
    ).toBe(
      '{"type":"webauthn.get","challenge":"abc","origin":"https://a.example","crossOrigin":false}',
    );
    expect(
      text(
        clientDataJson({
          type: 'webauthn.create',
          challenge: 'abc',
          origin: 'android:apk-key-hash:x',
          packageName: 'com.example',
          app: true,
          crossOrigin: true,
        }),
      ),
    ).toBe(
      '{"type":"webauthn.create","challenge":"abc","origin":"android:apk-key-hash:x","crossOrigin":true,"androidPackageName":"com.example"}',
    );
  });

  it('encodes a signature whose r has the high bit with a leading zero', () => {
    const raw = new Uint8Array(64);
    raw[0] = 0x80;
    raw.fill(0x11, 1, 32);
    raw[32] = 0x00;
    raw[33] = 0x00;
    raw.fill(0x22, 34);
    const der = derSignature(raw);
    expect([...der.subarray(0, 6)]).toEqual([0x30, 2 + 33 + 2 + 30, 0x02, 33, 0x00, 0x80]);
    expect([...der.subarray(37, 39)]).toEqual([0x02, 30]);
    expect(der.length).toBe(2 + 35 + 32);
    // s of all zero bytes keeps one zero byte.
    const zeroS = derSignature(
      new Uint8Array([...new Uint8Array(32).fill(1), ...new Uint8Array(32)]),
    );
    expect([...zeroS.subarray(-3)]).toEqual([0x02, 1, 0]);
  });

  it('encodes CBOR heads at each length boundary', () => {
    expect([...cborEncode(23)]).toEqual([23]);
    expect([...cborEncode(24)]).toEqual([24, 24]);
    expect([...cborEncode(-7)]).toEqual([0x26]);
    expect([...cborEncode(-25)]).toEqual([0x38, 24]);
    expect([...cborEncode(256)]).toEqual([0x19, 1, 0]);
    expect([...cborEncode(70000)]).toEqual([0x1a, 0, 1, 0x11, 0x70]);
    expect([...cborEncode('fmt')]).toEqual([0x63, 0x66, 0x6d, 0x74]);
    expect([...cborEncode(new Uint8Array(24))].slice(0, 2)).toEqual([0x58, 24]);
    expect([...cborEncode(new Map([[-1, 1]]))]).toEqual([0xa1, 0x20, 0x01]);
  });

  it.each([
    ['a challenge with "+"', { challenge: 'ab+c' }, 'bad_encoding'],
    [
      'a client data hash of 31 bytes',
      { clientDataHash: toBase64url(new Uint8Array(31)) },
      'bad_client_data_hash',
    ],
    ['a client data hash that is not base64url', { clientDataHash: 'a/b' }, 'bad_client_data_hash'],
    ['an origin that does not parse', { origin: 'not an origin' }, 'bad_origin'],
    ['plain http', { origin: 'http://example.com' }, 'insecure_origin'],
  ])('refuses %s', async (_, change, code) => {
    expect(
      await codeOf(createPasskey({ origin: 'https://example.com', challenge, user, ...change })),
    ).toBe(code);
  });

  it('signs only for the rpId the passkey was made for', async () => {
    const made = await createPasskey({ origin: 'https://example.com', challenge, user });
    expect(
      await codeOf(
        signWithPasskey({ passkey: made.passkey, origin: 'https://example.org', challenge }),
      ),
    ).toBe('bad_rp_id');
    const signed = await signWithPasskey({
      passkey: { ...made.passkey, userHandle: '' },
      origin: 'https://example.com',
      challenge,
    });
    expect(signed.userHandle).toBeNull();
  });

  it('refuses base64url with other characters', () => {
    expect(() => decodeBase64url('ab=')).toThrow(PasskeyError);
    expect(decodeBase64url('AQID')).toEqual(new Uint8Array([1, 2, 3]));
  });

  it('has the verifier available', () => {
    expect(
      execFileSync('/usr/bin/python3', ['-c', 'import cbor2, cryptography; print("ok")'], {
        encoding: 'utf8',
      }).trim(),
    ).toBe('ok');
  });
});
