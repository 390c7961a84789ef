import type { ReceivedClip } from '../core/clips';
import type { Device, OwnDevice } from '../core/devices';
import type { VaultClient } from '../core/vault';

/** What the screens see of this browser as one of the account's devices. */
export interface DeviceState {
  self: OwnDevice | null;
  devices: Device[];
  /** The organisation's device limit when registration was refused for it. */
  limit: number | null;
  /** False until registration was attempted. */
  ready: boolean;
  /** True once the service revoked this device. */
  revoked: boolean;
}

export const initialDeviceState: Readonly<DeviceState> = Object.freeze({
  self: null,
  devices: [],
  limit: null,
  ready: false,
  revoked: false,
});

/** A value sent to this device, as the clip inbox shows it. */
export type InboxEntry = ReceivedClip & { key: string; title: string };

export type AuditAction = 'item.copy' | 'item.send';

/** What the device runtime gives the application context. */
export interface DeviceRuntimeValue {
  device: DeviceState;
  syncTick: number;
  /** What made the vault client's last synchronisation fail; null while it goes through. */
  syncFailure: unknown;
  policyTick: number;
  lockTick: number;
  bumpLock(): void;
  inbox: InboxEntry[];
  itemEvent(action: AuditAction, itemId: string, field?: string): void;
  send(target: Device, itemId: string, field: string, value: string): Promise<void>;
  reloadDevices(): Promise<void>;
  dismissClip(key: string): void;
  /** The passwords client of the unlocked session, opened once. */
  passwords(): Promise<VaultClient>;
}

const noDevice = () =>
  Promise.reject(Object.assign(new Error('not a device'), { code: 'no_device' }));

/** The runtime's values while no unlocked session runs one. */
export const idleDeviceRuntime: Readonly<DeviceRuntimeValue> = Object.freeze({
  device: initialDeviceState,
  syncTick: 0,
  syncFailure: null,
  policyTick: 0,
  lockTick: 0,
  bumpLock: () => {},
  inbox: [],
  itemEvent: () => {},
  send: noDevice,
  reloadDevices: () => Promise.resolve(),
  dismissClip: () => {},
  passwords: () => Promise.reject(new Error('locked')),
});
