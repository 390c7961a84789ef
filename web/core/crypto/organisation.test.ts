import { describe, expect, it } from 'vitest';
import { b64uEncode } from './encoding';
import {
  createTenantSigningKey,
  openTenantSigningKey,
  signMemberCertificate,
  signPolicy,
  signRecoveryKey,
  verifyMemberCertificate,
  verifyPolicy,
  verifyRecoveryKey,
} from './organisation';
import { newSignKeyPair } from './signing';
import { expectCryptoError } from './testing';
import { newBoxKeyPair } from './wrapping';

async function organisation() {
  const admin = await newBoxKeyPair();
  const made = await createTenantSigningKey({ admin: await b64uEncode(admin.publicKey) });
  return { admin, ...made };
}

describe('organisation keys', () => {
  it('seal the signing seed to each administrator, who rebuilds the pair', async () => {
    const { admin, keyPair, publicKey, sealedFor } = await organisation();
    expect(await openTenantSigningKey(sealedFor.admin!, admin, publicKey)).toEqual(keyPair);
    const otherKey = await b64uEncode((await newSignKeyPair()).publicKey);
    for (const published of [otherKey, publicKey.slice(0, 20)]) {
      await expectCryptoError(
        openTenantSigningKey(sealedFor.admin!, admin, published),
        'KEY_MISMATCH',
        'The tenant signing key does not match the published key',
      );
    }
  });

  it('certify member keys', async () => {
    const { keyPair, publicKey } = await organisation();
    const keys = {
      publicKey: await b64uEncode((await newBoxKeyPair()).publicKey),
      signPublicKey: await b64uEncode((await newSignKeyPair()).publicKey),
    };
    const certificate = await signMemberCertificate(keyPair, 'org', 'm1', keys);
    await expect(
      verifyMemberCertificate(publicKey, 'org', 'm1', keys, certificate),
    ).resolves.toBeUndefined();
    await expectCryptoError(
      verifyMemberCertificate(publicKey, 'org', 'm2', keys, certificate),
      'BAD_SIGNATURE',
    );
    await expectCryptoError(
      verifyMemberCertificate(publicKey, 'other', 'm1', keys, certificate),
      'BAD_SIGNATURE',
    );
  });

  it('sign policies and refuse rollbacks after checking the signature', async () => {
    const { keyPair, publicKey } = await organisation();
    const signed = await signPolicy(keyPair, 'org', { version: 3, minLength: 12 });
    expect(
      await verifyPolicy(
        publicKey,
        'org',
        { policy: { minLength: 12, version: 3 }, signature: signed.signature },
        { minVersion: 3 },
      ),
    ).toEqual({ version: 3, minLength: 12 });
    await expectCryptoError(
      verifyPolicy(publicKey, 'org', signed, { minVersion: 4 }),
      'POLICY_ROLLBACK',
      'This policy is older than one already accepted',
    );
    await expectCryptoError(
      verifyPolicy(
        publicKey,
        'org',
        { ...signed, policy: { ...signed.policy, version: 9 } },
        { minVersion: 4 },
      ),
      'BAD_SIGNATURE',
    );
    await expectCryptoError(
      verifyPolicy(publicKey, 'org', { ...signed, policy: { ...signed.policy, minLength: 8 } }),
      'BAD_SIGNATURE',
    );
  });

  it.each([[0], [1.5], [Number.MAX_SAFE_INTEGER + 1], ['2' as never]])(
    'refuse to sign a policy of version %j',
    async (version) => {
      const { keyPair } = await organisation();
      await expectCryptoError(
        signPolicy(keyPair, 'org', { version }),
        'BAD_INPUT',
        'A policy needs a positive integer version',
      );
    },
  );

  it('certify the recovery key', async () => {
    const { keyPair, publicKey } = await organisation();
    const recovery = await b64uEncode((await newBoxKeyPair()).publicKey);
    const certificate = await signRecoveryKey(keyPair, 'org', recovery);
    await expect(
      verifyRecoveryKey(publicKey, 'org', recovery, certificate),
    ).resolves.toBeUndefined();
    const other = await b64uEncode((await newBoxKeyPair()).publicKey);
    await expectCryptoError(
      verifyRecoveryKey(publicKey, 'org', other, certificate),
      'BAD_SIGNATURE',
    );
  });
});
