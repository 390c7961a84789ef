// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { AppContext, idleAppContext } from '../../pageKit/AppContext';
import { initialDeviceState } from '../../pageKit/deviceRuntime';
import { ApiError, type CookieClient } from '../../core/api';
import { errorMessage } from '../../core/errors';
import type { Device, OwnDevice } from '../../core/devices';
import { button, click, mount, pageText, unmountAll, until } from '../../ui/testing';
import { DevicesPanel } from './DevicesPanel';

afterEach(unmountAll);

const DAY = 24 * 60 * 60 * 1000;
const device = (id: string, name: string, daysAgo: number, extra: Partial<Device> = {}): Device =>
  ({
    id,
    name,
    platform: 'linux',
    trusted: true,
    current: false,
    createdAt: Date.now() - 100 * DAY,
    lastSeenAt: Date.now() - daysAgo * DAY,
    revokedAt: null,
    ...extra,
  }) as Device;

function fakeDevices(devices: Device[]) {
  const removed: string[] = [];
  let listed = devices;
  const http = {
    del: async (path: string) => {
      const id = decodeURIComponent(path.split('/').at(-1)!);
      removed.push(id);
      listed = listed.map((one) => (one.id === id ? { ...one, revokedAt: Date.now() } : one));
      return {};
    },
  } as unknown as CookieClient;
  return { http, removed, listed: () => listed };
}

async function show(
  fake: ReturnType<typeof fakeDevices>,
  reading: () => Promise<void> = async () => {},
) {
  let state = {
    ...initialDeviceState,
    ready: true,
    self: { deviceId: 'own' } as OwnDevice,
    devices: fake.listed(),
  };
  const Wrapper = () => (
    <AppContext.Provider
      value={{
        ...idleAppContext(fake.http),
        device: state,
        reloadDevices: async () => {
          await reading();
          state = { ...state, devices: fake.listed() };
        },
      }}
    >
      <DevicesPanel />
    </AppContext.Provider>
  );
  return { root: await mount(<Wrapper />), state: () => state };
}

describe('DevicesPanel', () => {
  it('lists this browser first and the rest newest first, and removes one after asking', async () => {
    const fake = fakeDevices([
      device('old', 'Old laptop', 5),
      device('own', 'This one', 0),
      device('new', '', 1, { trusted: false }),
      device('gone', 'Gone', 1, { revokedAt: 1 }),
    ]);
    const { root } = await show(fake);
    const rows = [...root.querySelectorAll('tbody tr')].map((row) => row.firstChild!.textContent);
    expect(rows).toEqual([
      'This one (this browser)',
      'Unnamed device Not verified as yours: Tessalock will not send to it. Remove it unless you know what it is.',
      'Old laptop',
    ]);
    await click(root.querySelector<HTMLButtonElement>('[aria-label="Remove Old laptop"]')!);
    expect(pageText(root)).toContain('Remove? If it was lost or stolen, change your password too');
    await click(button(root, 'Yes, remove'));
    await until(() => fake.removed.length === 1);
    expect(fake.removed).toEqual(['old']);
  });

  it('offers the stale devices for removal together', async () => {
    const fake = fakeDevices([
      device('own', 'This one', 40),
      device('a', 'Laptop', 1),
      device('b', 'Laptop', 3),
      device('c', '', 45),
    ]);
    const { root } = await show(fake);
    expect(pageText(root)).toContain('2 devices look old or duplicated');
    await click(button(root, 'Remove stale devices'));
    expect(pageText(root)).toContain(
      'Remove 2 old or duplicate device(s): Laptop, Unnamed device?',
    );
    await click(button(root, 'Yes, remove 2'));
    await until(() => fake.removed.length === 2);
    expect(fake.removed).toEqual(['b', 'c']);
  });

  it('says so when the list cannot be read again after a removal', async () => {
    let offline = false;
    const fake = fakeDevices([device('own', 'This one', 0), device('old', 'Old laptop', 5)]);
    const { root } = await show(fake, async () => {
      if (offline) throw new ApiError(0, 'offline');
    });
    offline = true;
    await click(root.querySelector<HTMLButtonElement>('[aria-label="Remove Old laptop"]')!);
    await click(button(root, 'Yes, remove'));
    await until(() => pageText(root).includes(errorMessage(new ApiError(0, 'offline'))));
    expect(fake.removed).toEqual(['old']);
  });
});
