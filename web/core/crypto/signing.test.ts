import { describe, expect, it } from 'vitest';
import { encryptJson } from './aead';
import { canonicalJson } from './canonicalJson';
import { AD_LABELS, SIGNATURE_CONTEXTS, ACCOUNT_SIGNING_KDF_CONTEXT } from './constants';
import {
  accountSigningKey,
  checkAccountSigningKey,
  devicePublicKeys,
  newDeviceKeys,
  newDeviceUnlockKey,
  signAuditEvents,
  signDeviceCertificate,
  signPhoneApproval,
  signTokenNonce,
  unwrapDeviceKeys,
  unwrapWithDeviceKey,
  verifyDeviceCertificate,
  wrapDeviceKeys,
} from './devices';
import { b64uEncode, randomKey, utf8 } from './encoding';
import { newSignKeyPair, signDetached, signedMessage, verifyDetached } from './signing';
import { expectCryptoError } from './testing';

describe('constants', () => {
  it('have the agreed widths', () => {
    expect(ACCOUNT_SIGNING_KDF_CONTEXT).toHaveLength(8);
    expect(
      Object.fromEntries(Object.entries(SIGNATURE_CONTEXTS).map(([k, v]) => [k, v.length])),
    ).toEqual({
      deviceCertificate: 19,
      tokenNonce: 18,
      auditEvents: 18,
      phoneApproval: 18,
      clipMessage: 17,
      memberCertificate: 19,
      policy: 19,
      recoveryKey: 25,
    });
    expect(Object.fromEntries(Object.entries(AD_LABELS).map(([k, v]) => [k, v.length]))).toEqual({
      deviceName: 12,
      deviceKeys: 7,
      preferences: 10,
      organisationPin: 11,
      cacheEntry: 6,
      contactPin: 4,
    });
    for (const label of [
      AD_LABELS.deviceName,
      AD_LABELS.deviceKeys,
      AD_LABELS.organisationPin,
      AD_LABELS.cacheEntry,
      AD_LABELS.contactPin,
    ]) {
      expect(label.endsWith(':')).toBe(true);
    }
    for (const text of [
      ACCOUNT_SIGNING_KDF_CONTEXT,
      ...Object.values(SIGNATURE_CONTEXTS),
      ...Object.values(AD_LABELS),
    ]) {
      expect(text).toMatch(/^[\x20-\x7e]+$/);
    }
  });
});

describe('canonical JSON', () => {
  it('sorts members and drops white space', () => {
    expect(canonicalJson({ b: 1, a: [2, { d: null, c: 'x' }] })).toBe(
      '{"a":[2,{"c":"x","d":null}],"b":1}',
    );
    expect(canonicalJson({ é: true, Z: 'q"', a: -0.5 })).toBe('{"Z":"q\\"","a":-0.5,"é":true}');
    expect(canonicalJson({ '\u{1F600}': 1, '\uFF01': 2 })).toBe('{"\u{1F600}":1,"\uFF01":2}');
  });

  it.each([
    ['an infinite number', { n: Infinity }, 'Numbers in a signed document must be finite'],
    ['NaN', [NaN], 'Numbers in a signed document must be finite'],
    ['an absent member', { a: 1, gone: undefined }, 'Field gone is undefined'],
    ['a function', { f: () => 1 }, 'A function cannot be signed'],
    ['a big integer', [1n], 'A bigint cannot be signed'],
    ['an absent array element', [undefined], 'A undefined cannot be signed'],
  ])('refuses %s', (_case, value, message) => {
    expect(() => canonicalJson(value)).toThrow(
      expect.objectContaining({ code: 'BAD_INPUT', message }),
    );
  });
});

describe('signed messages', () => {
  it('frame the context and each field with its length', () => {
    expect(Array.from(signedMessage('ctx', 'ab', Uint8Array.from([9]), ''))).toEqual([
      0x63, 0x74, 0x78, 0, 0, 0, 0, 2, 0x61, 0x62, 0, 0, 0, 1, 9, 0, 0, 0, 0,
    ]);
    expect(Array.from(signedMessage('é'))).toEqual([0xc3, 0xa9, 0]);
  });

  it('refuse fields that are neither text nor bytes', () => {
    expect(() => signedMessage('ctx', 5 as never)).toThrow(
      expect.objectContaining({
        code: 'BAD_INPUT',
        message: 'A signed field must be a string or bytes',
      }),
    );
  });

  it('verify only with the same key, context and fields', async () => {
    const pair = await newSignKeyPair();
    const publicKey = await b64uEncode(pair.publicKey);
    const signature = await signDetached(pair.privateKey, 'ctx', 'a', utf8('b'));
    await expect(
      verifyDetached(publicKey, signature, 'ctx', 'a', utf8('b')),
    ).resolves.toBeUndefined();
    const otherKey = await b64uEncode((await newSignKeyPair()).publicKey);
    for (const attempt of [
      verifyDetached(publicKey, signature, 'ctx2', 'a', utf8('b')),
      verifyDetached(publicKey, signature, 'ctx', 'ab'),
      verifyDetached(otherKey, signature, 'ctx', 'a', utf8('b')),
      verifyDetached(publicKey, signature.slice(0, -4), 'ctx', 'a', utf8('b')),
      verifyDetached(publicKey.slice(0, -2), signature, 'ctx', 'a', utf8('b')),
      verifyDetached('not base64!', signature, 'ctx', 'a', utf8('b')),
      verifyDetached(publicKey, `${signature}=`, 'ctx', 'a', utf8('b')),
    ]) {
      await expectCryptoError(attempt, 'BAD_SIGNATURE', 'Signature does not match');
    }
    await expectCryptoError(
      verifyDetached(publicKey, signature, 'ctx', null as never),
      'BAD_INPUT',
    );
  });
});

describe('account signing key and devices', () => {
  it('derives the same account pair from the master key every time', async () => {
    const vmk = await randomKey();
    const pair = await accountSigningKey(vmk);
    expect(await accountSigningKey(vmk)).toEqual(pair);
    await expect(
      checkAccountSigningKey(vmk, await b64uEncode(pair.publicKey)),
    ).resolves.toBeUndefined();
    for (const published of [await b64uEncode((await newSignKeyPair()).publicKey), 'bad+']) {
      await expectCryptoError(
        checkAccountSigningKey(vmk, published),
        'KEY_MISMATCH',
        'The stored signing key does not belong to this account',
      );
    }
  });

  it('certifies device keys', async () => {
    const account = await accountSigningKey(await randomKey());
    const device = await newDeviceKeys();
    const keys = await devicePublicKeys(device);
    const certificate = await signDeviceCertificate(account, 'd1', keys);
    const accountKey = await b64uEncode(account.publicKey);
    await expect(
      verifyDeviceCertificate(accountKey, { deviceId: 'd1', ...keys, certificate }),
    ).resolves.toBeUndefined();
    await expectCryptoError(
      verifyDeviceCertificate(accountKey, { deviceId: 'd2', ...keys, certificate }),
      'BAD_SIGNATURE',
    );
    await expectCryptoError(
      verifyDeviceCertificate(accountKey, {
        deviceId: 'd1',
        ...keys,
        boxPublicKey: '!',
        certificate,
      }),
      'BAD_SIGNATURE',
    );
  });

  it('wraps device keys under the master key for that device only', async () => {
    const vmk = await randomKey();
    const device = await newDeviceKeys();
    const text = await wrapDeviceKeys(vmk, 'd1', device);
    expect(await unwrapDeviceKeys(vmk, 'd1', text)).toEqual(device);
    await expectCryptoError(unwrapDeviceKeys(vmk, 'd2', text), 'DECRYPT_FAILED');
  });

  it.each([
    [
      'a short box key',
      async (box: string, sign: string) => ({ box: box.slice(0, 40), sign }),
      'Device keys have the wrong length',
    ],
    [
      'a signing key without its public half',
      async (box: string, sign: string) => ({ box, sign: sign.slice(0, 43) }),
      'Device keys have the wrong length',
    ],
    ['a missing member', async (box: string) => ({ box }), 'Device keys have the wrong length'],
    [
      'a signing key that does not end in its public key',
      async (box: string) => {
        const mixed = new Uint8Array(64);
        mixed.set((await newSignKeyPair()).privateKey.slice(0, 32));
        mixed.set((await newSignKeyPair()).publicKey, 32);
        return { box, sign: await b64uEncode(mixed) };
      },
      'Device signing key is inconsistent',
    ],
  ])('refuses stored device keys with %s', async (_case, build, message) => {
    const vmk = await randomKey();
    const device = await newDeviceKeys();
    const box = await b64uEncode(device.boxKeyPair.privateKey);
    const sign = await b64uEncode(device.signKeyPair.privateKey);
    const text = await encryptJson(vmk, AD_LABELS.deviceKeys + 'd1', await build(box, sign));
    await expectCryptoError(unwrapDeviceKeys(vmk, 'd1', text), 'CORRUPT_ITEM', message);
  });

  it('unlocks the master key with a device unlock key', async () => {
    const vmk = await randomKey();
    const { duk, wrappedVmk } = await newDeviceUnlockKey(vmk);
    expect(await unwrapWithDeviceKey(duk, wrappedVmk)).toEqual(vmk);
  });

  it.each([
    [
      'a token nonce',
      SIGNATURE_CONTEXTS.tokenNonce,
      (d: Parameters<typeof signTokenNonce>[0]) => signTokenNonce(d, 'd1', 'AQID'),
      ['d1', Uint8Array.from([1, 2, 3])],
    ],
    [
      'audit events',
      SIGNATURE_CONTEXTS.auditEvents,
      (d: Parameters<typeof signTokenNonce>[0]) => signAuditEvents(d, 'd1', '[{"a":1}]'),
      ['d1', '[{"a":1}]'],
    ],
    [
      'a phone approval',
      SIGNATURE_CONTEXTS.phoneApproval,
      (d: Parameters<typeof signTokenNonce>[0]) => signPhoneApproval(d, 'd1', 'r9', 'BAUG'),
      ['d1', 'r9', Uint8Array.from([4, 5, 6])],
    ],
  ] as const)('signs %s with the device key', async (_case, context, sign, fields) => {
    const device = await newDeviceKeys();
    const signature = await sign(device);
    await expect(
      verifyDetached(await b64uEncode(device.signKeyPair.publicKey), signature, context, ...fields),
    ).resolves.toBeUndefined();
  });
});
