import type { Session } from '../account';
import { ApiError, type ServiceClient } from '../api';
import { unwrapDeviceKeys, wrapDeviceKeys } from '../crypto';
import { listDevices, registerDevice, type Device, type OwnDevice } from '../devices';
import { browserDeviceName } from './deviceName';
import { webDeviceStore, type WebDeviceStore } from './store';

/** What registration hands the device runtime. */
export interface WebDeviceState {
  /** This browser's device, or null when it has none. */
  self: OwnDevice | null;
  devices: Device[];
  /** Present only when the service refused a new device at its maximum: that maximum, or null when it names none. */
  limit?: number | null;
}

/** The stored form: the device's key pairs, wrapped by the vault master key. */
export interface StoredWebDevice {
  deviceId: string;
  wrapped: string;
}

export interface RegisterWebDeviceOptions {
  store?: WebDeviceStore;
  name?: string;
  /** The storage key; "web-device:<user id>" by default. */
  key?: string;
}

/** The browser's Web Locks, or a stand-in with its one call. */
export interface LocksLike {
  request<T>(name: string, options: { mode: 'exclusive' }, task: () => Promise<T>): Promise<T>;
}

export const webDeviceKey = (userId: string) => `web-device:${userId}`;

async function openStored(
  session: Session,
  stored: StoredWebDevice | undefined,
  devices: Device[],
): Promise<OwnDevice | undefined> {
  if (!stored || typeof stored.deviceId !== 'string' || typeof stored.wrapped !== 'string') return;
  const listed = devices.find((device) => device.id === stored.deviceId);
  if (!listed || listed.platform !== 'web' || listed.revokedAt !== null || !listed.trusted) return;
  try {
    return {
      deviceId: stored.deviceId,
      device: await unwrapDeviceKeys(session.vmk, stored.deviceId, stored.wrapped),
    };
  } catch {
    return;
  }
}

/** Finds this browser's device of the account, or registers a new one. */
export async function registerWebDevice(
  http: ServiceClient,
  session: Session,
  {
    store = webDeviceStore(),
    name = browserDeviceName(),
    key = webDeviceKey(session.me.id),
  }: RegisterWebDeviceOptions = {},
): Promise<WebDeviceState> {
  const { vmk } = session;
  const devices = await listDevices(http, { vmk });
  const stored = await store.get<StoredWebDevice>(key);
  const found = await openStored(session, stored, devices);
  if (found) return { self: found, devices };
  if (stored !== undefined) await store.del(key);

  let self: OwnDevice;
  try {
    self = await registerDevice(http, {
      vmk,
      me: { signPublicKey: session.me.signPublicKey ?? undefined },
      platform: 'web',
      name,
    });
  } catch (error) {
    if (error instanceof ApiError && error.code === 'device_limit') {
      const max = error.extra.max;
      return { self: null, devices, limit: typeof max === 'number' ? max : null };
    }
    throw error;
  }
  const wrapped = await wrapDeviceKeys(vmk, self.deviceId, self.device);
  await store.set(key, { deviceId: self.deviceId, wrapped } satisfies StoredWebDevice);
  return { self, devices: await listDevices(http, { vmk }) };
}

export interface EnsureWebDeviceOptions {
  store?: WebDeviceStore;
  name?: string;
  /** The browser's Web Locks by default; null runs without a lock. */
  locks?: LocksLike | null;
}

/** `registerWebDevice` under an exclusive lock per account, so two tabs never register two devices. */
export function ensureWebDevice(
  http: ServiceClient,
  session: Session,
  { store, name = browserDeviceName(), locks = browserLocks() }: EnsureWebDeviceOptions = {},
): Promise<WebDeviceState> {
  const task = () => registerWebDevice(http, session, { store, name });
  if (!locks) return task();
  return locks.request(`tessalock-web-device:${session.me.id}`, { mode: 'exclusive' }, task);
}

function browserLocks(): LocksLike | null {
  const locks = globalThis.navigator?.locks as LocksLike | undefined;
  return locks && typeof locks.request === 'function' ? locks : null;
}

/** What the device runtime keeps of the signed-in state. */
export interface DeviceRuntimeState {
  session: Session;
  self: OwnDevice | null;
  /** Set once the runtime has stopped; a late answer is then dropped. */
  stopped: boolean;
}

/** Reloads the device list; drops `self` once the list shows it revoked; null when the runtime stopped meanwhile. */
export async function refreshDevices(
  http: ServiceClient,
  state: DeviceRuntimeState,
): Promise<{ devices: Device[]; self: OwnDevice | null } | null> {
  const devices = await listDevices(http, { vmk: state.session.vmk });
  if (state.stopped) return null;
  const revoked =
    state.self && devices.some((d) => d.id === state.self!.deviceId && d.revokedAt !== null);
  return { devices, self: revoked ? null : state.self };
}
