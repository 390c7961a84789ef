import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { encryptJson, decryptJson } from './aead';
import { canonicalJson } from './canonicalJson';
import { openClip } from './clips';
import {
  ACCOUNT_SIGNING_KDF_CONTEXT,
  ACCOUNT_SIGNING_SUBKEY_ID,
  SIGNATURE_CONTEXTS,
  chunkSize,
} from './constants';
import {
  accountSigningKey,
  devicePublicKeys,
  newDeviceKeys,
  signDeviceCertificate,
} from './devices';
import { b64uDecode, b64uEncode, randomKey, utf8 } from './encoding';
import { fileDecryptor, fileEncryptor } from './fileStream';
import { derivePasswordKeys, minKdf } from './kdf';
import { signPolicy, verifyPolicy } from './organisation';
import { signDetached, verifyDetached } from './signing';
import { sodium } from './sodium';
import { newBoxKeyPair, openSealed, sealTo, unwrapKey, wrapKey } from './wrapping';

// Checks this module against the system's libsodium through tests/interop/crypto_interop.
const binary =
  process.env.TESSALOCK_INTEROP_BIN ??
  resolve(import.meta.dirname, '../../../build/tests/interop/crypto_interop');
const present = existsSync(binary);
const workDir = mkdtempSync(join(tmpdir(), 'crypto-interop-'));
afterAll(() => rmSync(workDir, { recursive: true, force: true }));

const contexts = {
  accountSigningKdf: ACCOUNT_SIGNING_KDF_CONTEXT,
  accountSigningSubkeyId: ACCOUNT_SIGNING_SUBKEY_ID,
  ...SIGNATURE_CONTEXTS,
};

// The native helper answers free-form JSON whose shape each test knows.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
function runNative(command: 'open' | 'make', input: unknown): Record<string, any> {
  const path = join(workDir, `${command}.json`);
  writeFileSync(path, JSON.stringify(input));
  return JSON.parse(
    execFileSync(binary, [command, path], { maxBuffer: 64 << 20 }).toString('utf8'),
  );
}

const hashOf = async (bytes: Uint8Array) =>
  b64uEncode((await sodium()).crypto_generichash(32, bytes, null));
const patterned = (length: number) => Uint8Array.from({ length }, (_, i) => (i * 31) & 0xff);
const concat = (parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((offset, p) => (out.set(p, offset), offset + p.length), 0);
  return out;
};

async function encryptFile(plain: Uint8Array) {
  const key = await randomKey();
  const encryptor = await fileEncryptor(key);
  const chunks: string[] = [];
  let offset = 0;
  do {
    const chunk = plain.subarray(offset, offset + chunkSize);
    offset += chunk.length;
    chunks.push(await b64uEncode(encryptor.push(chunk, offset >= plain.length)));
  } while (offset < plain.length);
  return { key: await b64uEncode(key), header: await b64uEncode(encryptor.header), chunks };
}

describe.skipIf(!present && !process.env.CI)('interoperability with native libsodium', () => {
  it('finds the native program', () => {
    expect(
      present,
      `build the crypto_interop target or set TESSALOCK_INTEROP_BIN (looked at ${binary})`,
    ).toBe(true);
  });

  it('native code opens and verifies what this module makes', async () => {
    const key = await randomKey();
    const secret = await randomKey();
    const pair = await newBoxKeyPair();
    const value = { title: 'Über', fields: { pin: '0000' }, n: [1.5, null] };
    const files = [new Uint8Array(0), patterned(chunkSize + 1000)];
    const account = await accountSigningKey(key);
    const device = await newDeviceKeys();
    const deviceKeys = await devicePublicKeys(device);
    const policy = await signPolicy(account, 'org-1', {
      version: 4,
      rules: { z: 1, a: ['é', true] },
    });
    const signatures = [
      {
        publicKey: await b64uEncode(account.publicKey),
        signature: await signDeviceCertificate(account, 'dev-1', deviceKeys),
        context: SIGNATURE_CONTEXTS.deviceCertificate,
        fields: [
          { text: 'dev-1' },
          { bytes: deviceKeys.boxPublicKey },
          { bytes: deviceKeys.signPublicKey },
        ],
      },
      {
        publicKey: await b64uEncode(account.publicKey),
        signature: policy.signature,
        context: SIGNATURE_CONTEXTS.policy,
        fields: [{ text: 'org-1' }, { text: canonicalJson(policy.policy) }],
      },
      {
        publicKey: await b64uEncode(account.publicKey),
        signature: await signDetached(account.privateKey, SIGNATURE_CONTEXTS.clipMessage, 'a', ''),
        context: SIGNATURE_CONTEXTS.clipMessage,
        fields: [{ text: 'a' }, { text: 'b' }],
      },
    ];
    const kdf = { ...minKdf, salt: await b64uEncode(patterned(16)) };
    const canonical = [{ b: 1, a: [2, { d: null, c: 'x' }] }, policy.policy];

    const opened = runNative('open', {
      contexts,
      wrapped: { key: await b64uEncode(key), text: await wrapKey(secret, key) },
      sealed: {
        publicKey: await b64uEncode(pair.publicKey),
        privateKey: await b64uEncode(pair.privateKey),
        text: await sealTo(pair.publicKey, utf8('sealed by the web client')),
      },
      json: {
        key: await b64uEncode(key),
        associatedData: 'item-9',
        text: await encryptJson(key, 'item-9', value),
      },
      files: await Promise.all(files.map(encryptFile)),
      signatures,
      canonical,
      kdf: { ...kdf, password: await b64uEncode(utf8('ﬁsh１'.normalize('NFKC'))) },
      accountSigning: { vmk: await b64uEncode(key) },
    });

    expect(await b64uDecode(opened.wrapped)).toEqual(secret);
    expect(new TextDecoder().decode(await b64uDecode(opened.sealed))).toBe(
      'sealed by the web client',
    );
    expect(opened.json).toBe(JSON.stringify(value));
    expect(opened.files).toEqual(
      await Promise.all(
        files.map(async (f) => ({ complete: true, length: f.length, hash: await hashOf(f) })),
      ),
    );
    expect(opened.signatures).toEqual([true, true, false]);
    expect(opened.canonical).toEqual(canonical.map(canonicalJson));
    const keys = await derivePasswordKeys('ﬁsh１', kdf);
    expect(opened.kdf).toEqual({
      authKey: await b64uEncode(keys.authKey),
      wrapKey: await b64uEncode(keys.wrapKey),
    });
    expect(opened.accountSigningPublicKey).toBe(await b64uEncode(account.publicKey));
  });

  it('this module opens and verifies what native code makes', async () => {
    const now = Date.now();
    const target = await newDeviceKeys();
    const made = runNative('make', {
      contexts,
      targetDeviceId: 'web-device',
      targetBoxPublicKey: (await devicePublicKeys(target)).boxPublicKey,
      now,
    });

    expect(
      await b64uEncode(await unwrapKey(made.wrapped.text, await b64uDecode(made.wrapped.key))),
    ).toBe(made.wrapped.plain);
    const sealedPair = {
      publicKey: await b64uDecode(made.sealed.publicKey),
      privateKey: await b64uDecode(made.sealed.privateKey),
    };
    expect(await b64uEncode(await openSealed(made.sealed.text, sealedPair))).toBe(
      made.sealed.plain,
    );
    expect(
      await decryptJson(await b64uDecode(made.json.key), made.json.associatedData, made.json.text),
    ).toEqual(made.json.value);

    for (const file of made.files) {
      const decryptor = await fileDecryptor(
        await b64uDecode(file.key),
        await b64uDecode(file.header),
      );
      const chunks = await Promise.all(file.chunks.map(b64uDecode));
      const plain = concat(chunks.map((chunk: Uint8Array) => decryptor.pull(chunk)));
      decryptor.finish();
      expect({ length: plain.length, hash: await hashOf(plain) }).toEqual({
        length: file.length,
        hash: file.hash,
      });
    }
    expect(made.files[0].chunks.map((c: string) => c.length)).toEqual([23]);

    const { signature } = made;
    await verifyDetached(
      signature.publicKey,
      signature.signature,
      signature.context,
      'org-1',
      signature.document,
    );
    await expect(
      verifyPolicy(signature.publicKey, 'org-1', {
        policy: JSON.parse(signature.document),
        signature: signature.signature,
      }),
    ).resolves.toEqual({ a: 'z', b: [1, 2], version: 2 });

    const opened = await openClip({
      message: made.clip.message,
      sender: made.clip.sender,
      userSignPublicKey: made.clip.userSignPublicKey,
      targetDeviceId: 'web-device',
      targetDevice: target,
      seen: new Set(),
      now,
    });
    expect(opened).toEqual({ itemId: 'item-7', field: 'pin', value: '2468 é', ts: now });
  });
});
