import { ApiError, type ServiceClient } from '../api';
import { accountSigningKey, b64uEncode, openClip, sealClip, type Bytes } from '../crypto';
import type { Device, OwnDevice } from '../devices';

/** A clip message as the service keeps it for its target. */
export interface ClipWireMessage {
  id: string;
  fromDeviceId: string;
  toDeviceId: string;
  sealed: string;
  signature: string;
}

/** The sending device as the receiver knows it; name and platform empty for an unknown sender. */
export interface ClipSender {
  id: string;
  name: string;
  platform: string;
}

export type ReceivedClip =
  | { itemId: string; field: string; value: string; ts: number; from: ClipSender }
  | { error: string; from: ClipSender };

export const UNKNOWN_SENDER = 'UNKNOWN_SENDER';

export interface SendClipInput {
  sender: OwnDevice;
  /** One of `otherDevices`. */
  target: Device;
  itemId: string;
  field: string;
  value: string;
  now?: number;
}

/** Seals one field value to another device of the account, signs it and hands it to the service. */
export async function sendClip(
  http: ServiceClient,
  { sender, target, itemId, field, value, now = Date.now() }: SendClipInput,
): Promise<void> {
  // Values go only to devices whose keys the account vouched for.
  if (!target.trusted || target.revokedAt !== null) throw new ApiError(400, 'bad_request');
  const message = await sealClip({
    sender,
    target: { deviceId: target.id, boxPublicKey: target.boxPublicKey },
    itemId,
    field,
    value,
    now,
  });
  await http.post('/api/clip', {
    ...message,
    fromDeviceId: sender.deviceId,
    toDeviceId: target.id,
  });
}

export interface ReceiveClipsInput {
  self: OwnDevice;
  vmk: Bytes;
  devices: readonly Device[];
  /** Lists the devices anew; asked at most once per call, for a sender not in `devices`. */
  refreshDevices?: () => Promise<readonly Device[]>;
  /** Ids of clips already received; each accepted clip is added. */
  seen: Set<string>;
  now?: number;
}

const failureCode = (error: unknown): string => {
  const code = (error as { code?: unknown } | null)?.code;
  return typeof code === 'string' && code !== '' ? code : 'CORRUPT_ITEM';
};

/** Fetches the clips waiting for this device and opens each; a bad one is reported in its place. */
export async function receiveClips(
  http: ServiceClient,
  { self, vmk, devices, refreshDevices, seen, now = Date.now() }: ReceiveClipsInput,
): Promise<ReceivedClip[]> {
  const messages = await http.get<ClipWireMessage[]>(
    `/api/clip?deviceId=${encodeURIComponent(self.deviceId)}`,
  );
  if (messages.length === 0) return [];
  const userSignPublicKey = await b64uEncode((await accountSigningKey(vmk)).publicKey);
  let known = devices;
  let refresh = refreshDevices;
  const received: ReceivedClip[] = [];
  for (const message of messages) {
    let sender = known.find((device) => device.id === message.fromDeviceId);
    if (!sender && refresh) {
      known = await refresh();
      refresh = undefined;
      sender = known.find((device) => device.id === message.fromDeviceId);
    }
    const from = sender
      ? { id: sender.id, name: sender.name, platform: sender.platform }
      : { id: message.fromDeviceId, name: '', platform: '' };
    // A revoked device's clips are refused like an unknown device's.
    if (!sender?.trusted || sender.revokedAt !== null) {
      received.push({ error: UNKNOWN_SENDER, from });
      continue;
    }
    try {
      const clip = await openClip({
        message,
        sender: { deviceId: sender.id, ...sender },
        userSignPublicKey,
        targetDeviceId: self.deviceId,
        targetDevice: self.device,
        seen,
        now,
      });
      received.push({ ...clip, from });
    } catch (error) {
      received.push({ error: failureCode(error), from });
    }
  }
  return received;
}
