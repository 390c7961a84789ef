import type { ServiceClient } from '../api';
import {
  accountSigningKey,
  b64uEncode,
  decryptDeviceName,
  devicePublicKeys,
  encryptDeviceName,
  newDeviceKeys,
  signDeviceCertificate,
  verifyDeviceCertificate,
  type Bytes,
  type DeviceKeys,
} from '../crypto';
import { ensureAccountSigningKey, type SigningKeyHolder } from './signingKey';

/** A device of the account as listed, its name decrypted and its certificate checked. */
export interface Device {
  id: string;
  platform: string;
  /** Empty when the name does not decrypt. */
  name: string;
  /** The certificate verifies against the account signing key. */
  trusted: boolean;
  /** The service says this is the device asking. */
  current: boolean;
  boxPublicKey: string;
  signPublicKey: string;
  certificate: string;
  createdAt: number;
  lastSeenAt: number | null;
  revokedAt: number | null;
}

/** This device: its id and its key set, which the caller keeps. */
export interface OwnDevice {
  deviceId: string;
  device: DeviceKeys;
}

/** A device as the service lists it. */
interface ListedDevice {
  id: string;
  platform: string;
  encryptedName: string;
  boxPublicKey: string;
  signPublicKey: string;
  certificate: string;
  createdAt: number;
  lastSeenAt?: number | null;
  revokedAt?: number | null;
  current?: unknown;
}

export interface RegisterDeviceInput {
  vmk: Bytes;
  me: SigningKeyHolder;
  platform: string;
  name: string;
  /** A new device id; a random UUID by default. */
  newId?: () => string;
}

/** Makes this device's keys, certifies them with the account signing key and registers them. */
export async function registerDevice(
  http: ServiceClient,
  { vmk, me, platform, name, newId = () => crypto.randomUUID() }: RegisterDeviceInput,
): Promise<OwnDevice> {
  const accountPair = await ensureAccountSigningKey(http, { vmk, me });
  const deviceId = newId();
  const device = await newDeviceKeys();
  const keys = await devicePublicKeys(device);
  const certificate = await signDeviceCertificate(accountPair, deviceId, keys);
  const encryptedName = await encryptDeviceName(vmk, deviceId, name);
  await http.post('/api/devices', { id: deviceId, platform, encryptedName, ...keys, certificate });
  return { deviceId, device };
}

async function readName(vmk: Bytes, device: ListedDevice): Promise<string> {
  try {
    return await decryptDeviceName(vmk, device.id, device.encryptedName);
  } catch {
    return '';
  }
}

async function isTrusted(accountKey: string, device: ListedDevice): Promise<boolean> {
  try {
    await verifyDeviceCertificate(accountKey, { deviceId: device.id, ...device });
    return true;
  } catch {
    return false;
  }
}

/** The account's devices in the service's order; trust comes from the key derived here, not from the service. */
export async function listDevices(http: ServiceClient, { vmk }: { vmk: Bytes }): Promise<Device[]> {
  const listed = await http.get<ListedDevice[]>('/api/devices');
  const accountKey = await b64uEncode((await accountSigningKey(vmk)).publicKey);
  return Promise.all(
    listed.map(async (device) => ({
      id: device.id,
      platform: device.platform,
      name: await readName(vmk, device),
      trusted: await isTrusted(accountKey, device),
      current: device.current === true,
      boxPublicKey: device.boxPublicKey,
      signPublicKey: device.signPublicKey,
      certificate: device.certificate,
      createdAt: device.createdAt,
      lastSeenAt: device.lastSeenAt ?? null,
      revokedAt: device.revokedAt ?? null,
    })),
  );
}

/** The devices a value may be sent to: trusted, not revoked, not this one. */
export function otherDevices(devices: readonly Device[], ownId: string | undefined): Device[] {
  return devices.filter(
    (device) => device.trusted && device.revokedAt === null && device.id !== ownId,
  );
}

export async function removeDevice(http: ServiceClient, id: string): Promise<void> {
  await http.del(`/api/devices/${encodeURIComponent(id)}`);
}
