import { decryptJson, encryptJson } from './aead';
import {
  ACCOUNT_SIGNING_KDF_CONTEXT,
  ACCOUNT_SIGNING_SUBKEY_ID,
  AD_LABELS,
  SIGNATURE_CONTEXTS,
} from './constants';
import { decodeB64u, encodeB64u, sameBytes, type Bytes } from './encoding';
import { CryptoError, cryptoError } from './errors';
import {
  signDetached,
  signedKeyBytes,
  signKeyPairFromSeed,
  newSignKeyPair,
  verifyDetached,
  type SignKeyPair,
} from './signing';
import { sodium } from './sodium';
import { nameOf } from './vaultKeys';
import { newBoxKeyPair, unwrapKey, wrapKey, type BoxKeyPair } from './wrapping';

/** A device's own key pairs: X25519 for what is sealed to it, Ed25519 for what it signs. */
export interface DeviceKeys {
  boxKeyPair: BoxKeyPair;
  signKeyPair: SignKeyPair;
}

/** base64url public keys of a device, as published. */
export interface DevicePublicKeys {
  boxPublicKey: string;
  signPublicKey: string;
}

/** The account's Ed25519 pair, derived from the master key on every device; never stored. */
export async function accountSigningKey(vmk: Bytes): Promise<SignKeyPair> {
  const s = await sodium();
  const seed = s.crypto_kdf_derive_from_key(
    32,
    ACCOUNT_SIGNING_SUBKEY_ID,
    ACCOUNT_SIGNING_KDF_CONTEXT,
    vmk,
  );
  return signKeyPairFromSeed(seed);
}

export async function checkAccountSigningKey(
  vmk: Bytes,
  publishedPublicKey: string,
): Promise<void> {
  const { publicKey } = await accountSigningKey(vmk);
  let published: Bytes;
  try {
    published = decodeB64u(publishedPublicKey);
  } catch {
    throw cryptoError('signingKeyMismatch');
  }
  if (!sameBytes(publicKey, published)) throw cryptoError('signingKeyMismatch');
}

export async function newDeviceKeys(): Promise<DeviceKeys> {
  return { boxKeyPair: await newBoxKeyPair(), signKeyPair: await newSignKeyPair() };
}

export async function devicePublicKeys(device: DeviceKeys): Promise<DevicePublicKeys> {
  return {
    boxPublicKey: encodeB64u(device.boxKeyPair.publicKey),
    signPublicKey: encodeB64u(device.signKeyPair.publicKey),
  };
}

/** The account signing key vouches for a device's public keys. */
export async function signDeviceCertificate(
  accountPair: SignKeyPair,
  deviceId: string,
  keys: DevicePublicKeys,
): Promise<string> {
  return signDetached(
    accountPair.privateKey,
    SIGNATURE_CONTEXTS.deviceCertificate,
    deviceId,
    decodeB64u(keys.boxPublicKey),
    decodeB64u(keys.signPublicKey),
  );
}

export async function verifyDeviceCertificate(
  accountSignPublicKey: string,
  device: DevicePublicKeys & { deviceId: string; certificate: string },
): Promise<void> {
  await verifyDetached(
    accountSignPublicKey,
    device.certificate,
    SIGNATURE_CONTEXTS.deviceCertificate,
    device.deviceId,
    await signedKeyBytes(device.boxPublicKey),
    await signedKeyBytes(device.signPublicKey),
  );
}

export async function wrapDeviceKeys(
  vmk: Bytes,
  deviceId: string,
  device: DeviceKeys,
): Promise<string> {
  const plain = {
    box: encodeB64u(device.boxKeyPair.privateKey),
    sign: encodeB64u(device.signKeyPair.privateKey),
  };
  return encryptJson(vmk, AD_LABELS.deviceKeys + deviceId, plain);
}

export async function unwrapDeviceKeys(
  vmk: Bytes,
  deviceId: string,
  text: string,
): Promise<DeviceKeys> {
  const s = await sodium();
  const plain = (await decryptJson(vmk, AD_LABELS.deviceKeys + deviceId, text)) as Partial<
    Record<string, unknown>
  > | null;
  const decoded = (value: unknown): Bytes | undefined => {
    if (typeof value !== 'string') return undefined;
    try {
      return decodeB64u(value);
    } catch (error) {
      if (error instanceof CryptoError) return undefined;
      throw error;
    }
  };
  const boxPrivate = decoded(plain?.box);
  const signPrivate = decoded(plain?.sign);
  if (boxPrivate?.length !== 32 || signPrivate?.length !== 64) throw cryptoError('deviceKeyLength');
  const signKeyPair = await signKeyPairFromSeed(signPrivate.slice(0, 32));
  if (!sameBytes(signKeyPair.privateKey, signPrivate)) throw cryptoError('deviceKeyInconsistent');
  return {
    boxKeyPair: { publicKey: s.crypto_scalarmult_base(boxPrivate), privateKey: boxPrivate },
    signKeyPair,
  };
}

export async function encryptDeviceName(
  vmk: Bytes,
  deviceId: string,
  name: string,
): Promise<string> {
  return encryptJson(vmk, AD_LABELS.deviceName + deviceId, { name });
}

export async function decryptDeviceName(
  vmk: Bytes,
  deviceId: string,
  text: string,
): Promise<string> {
  return nameOf(await decryptJson(vmk, AD_LABELS.deviceName + deviceId, text));
}

/** A device unlock key and the master key wrapped under it, for unlocking without the password. */
export async function newDeviceUnlockKey(vmk: Bytes): Promise<{ duk: Bytes; wrappedVmk: string }> {
  const duk = (await sodium()).randombytes_buf(32);
  return { duk, wrappedVmk: await wrapKey(vmk, duk) };
}

export async function unwrapWithDeviceKey(duk: Bytes, wrappedVmk: string): Promise<Bytes> {
  return unwrapKey(wrappedVmk, duk);
}

export async function signTokenNonce(
  device: DeviceKeys,
  deviceId: string,
  nonce: string,
): Promise<string> {
  const nonceBytes = decodeB64u(nonce);
  return signDetached(
    device.signKeyPair.privateKey,
    SIGNATURE_CONTEXTS.tokenNonce,
    deviceId,
    nonceBytes,
  );
}

export async function signAuditEvents(
  device: DeviceKeys,
  deviceId: string,
  eventsText: string,
): Promise<string> {
  return signDetached(
    device.signKeyPair.privateKey,
    SIGNATURE_CONTEXTS.auditEvents,
    deviceId,
    eventsText,
  );
}

export async function signPhoneApproval(
  device: DeviceKeys,
  deviceId: string,
  requestId: string,
  requestPublicKey: string,
): Promise<string> {
  const keyBytes = decodeB64u(requestPublicKey);
  return signDetached(
    device.signKeyPair.privateKey,
    SIGNATURE_CONTEXTS.phoneApproval,
    deviceId,
    requestId,
    keyBytes,
  );
}
