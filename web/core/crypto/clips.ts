import { SIGNATURE_CONTEXTS } from './constants';
import { encodeB64u, fromUtf8, utf8 } from './encoding';
import { CryptoError, cryptoError } from './errors';
import { verifyDeviceCertificate, type DeviceKeys, type DevicePublicKeys } from './devices';
import { signDetached, verifyDetached } from './signing';
import { sodium } from './sodium';
import { openSealed, sealToPublicKey } from './wrapping';

/** A clip is accepted up to this long after it was stamped... */
export const CLIP_MAX_AGE_MS = 120_000;
/** ...and up to this long before (clock skew). */
export const CLIP_MAX_SKEW_MS = 30_000;

export interface SealClipInput {
  sender: { deviceId: string; device: DeviceKeys };
  target: { deviceId: string; boxPublicKey: string };
  itemId: string;
  field: string;
  value: string;
  now: number;
}

export interface ClipMessage {
  id: string;
  sealed: string;
  signature: string;
}

export interface OpenClipInput {
  message: ClipMessage & { fromDeviceId: string };
  sender: DevicePublicKeys & { deviceId: string; certificate: string };
  userSignPublicKey: string;
  targetDeviceId: string;
  targetDevice: DeviceKeys;
  seen: Set<string>;
  now: number;
}

export interface OpenedClip {
  itemId: string;
  field: string;
  value: string;
  ts: number;
}

/** Seals one field value to another device of the account and signs it. */
export async function sealClip({
  sender,
  target,
  itemId,
  field,
  value,
  now,
}: SealClipInput): Promise<ClipMessage> {
  if (typeof value !== 'string') throw cryptoError('clipNotText');
  const s = await sodium();
  const id = encodeB64u(s.randombytes_buf(16));
  const inner = { id, from: sender.deviceId, to: target.deviceId, itemId, field, value, ts: now };
  const sealed = await sealToPublicKey(target.boxPublicKey, utf8(JSON.stringify(inner)));
  const signature = await signDetached(
    sender.device.signKeyPair.privateKey,
    SIGNATURE_CONTEXTS.clipMessage,
    id,
    sender.deviceId,
    target.deviceId,
    sealed,
  );
  return { id, sealed, signature };
}

async function openInner(
  sealed: string,
  device: DeviceKeys,
): Promise<Partial<Record<string, unknown>>> {
  try {
    const inner = JSON.parse(fromUtf8(await openSealed(sealed, device.boxKeyPair))) as unknown;
    if (typeof inner !== 'object' || inner === null) throw cryptoError('corruptClip');
    return inner as Partial<Record<string, unknown>>;
  } catch (error) {
    if (error instanceof CryptoError) throw error;
    throw cryptoError('corruptClip');
  }
}

/** Checks sender, signatures, address, age and replay of a received clip, then returns its content. */
export async function openClip(input: OpenClipInput): Promise<OpenedClip> {
  const { message, sender, targetDeviceId, seen, now } = input;
  if (message.fromDeviceId !== sender.deviceId) throw cryptoError('clipSender');
  await verifyDeviceCertificate(input.userSignPublicKey, sender);
  await verifyDetached(
    sender.signPublicKey,
    message.signature,
    SIGNATURE_CONTEXTS.clipMessage,
    message.id,
    sender.deviceId,
    targetDeviceId,
    message.sealed,
  );
  const inner = await openInner(message.sealed, input.targetDevice);
  if (inner.id !== message.id || inner.from !== sender.deviceId || inner.to !== targetDeviceId) {
    throw cryptoError('clipReaddressed');
  }
  const { itemId, field, value, ts } = inner;
  if (
    typeof value !== 'string' ||
    typeof ts !== 'number' ||
    !Number.isFinite(ts) ||
    typeof itemId !== 'string' ||
    typeof field !== 'string'
  ) {
    throw cryptoError('corruptClip');
  }
  if (ts > now + CLIP_MAX_SKEW_MS || ts < now - CLIP_MAX_AGE_MS) throw cryptoError('clipExpired');
  if (seen.has(message.id)) throw cryptoError('clipReplay');
  seen.add(message.id);
  return { itemId, field, value, ts };
}
