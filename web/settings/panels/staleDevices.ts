import type { Device } from '../../core/devices';

const DAY = 24 * 60 * 60 * 1000;
/** Not seen for this long, a device looks abandoned. */
export const STALE_AFTER = 30 * DAY;
/** An older copy of a device (same name and platform) looks left over after this long. */
export const OLDER_COPY_STALE_AFTER = 2 * DAY;

type Seen = Pick<Device, 'id' | 'name' | 'platform' | 'createdAt' | 'lastSeenAt'>;

const lastSeen = (device: Seen): number => {
  const seen = device.lastSeenAt ?? device.createdAt;
  return typeof seen === 'number' && Number.isFinite(seen) ? seen : 0;
};

/**
 * The devices to offer for removal, among the given (active) ones: those not
 * seen for 30 days, and older copies of a name and platform not seen for 2
 * days. This browser's own device is never one of them.
 */
export function staleDevices<T extends Seen>(
  devices: readonly T[],
  ownId: string | null | undefined,
  now: number,
): T[] {
  const newest = new Map<string, T>();
  for (const device of devices) {
    const key = JSON.stringify([device.name, device.platform]);
    const held = newest.get(key);
    if (!held || lastSeen(device) > lastSeen(held)) newest.set(key, device);
  }
  return devices.filter((device) => {
    if (device.id === ownId) return false;
    const age = now - lastSeen(device);
    if (age > STALE_AFTER) return true;
    const copyOfNewer = newest.get(JSON.stringify([device.name, device.platform])) !== device;
    return copyOfNewer && age > OLDER_COPY_STALE_AFTER;
  });
}
