// @vitest-environment happy-dom
import { render } from 'preact';
import { useEffect } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DeviceRuntimeValue } from '../pageKit/deviceRuntime';
import type { Session } from '../core/account';
import type { OwnDevice } from '../core/devices';
import type { RealtimeOptions } from '../core/realtime';
import { mount, unmountAll, until } from '../ui/testing';
import type { RuntimeDeps } from './deviceRuntime';
import { useDeviceRuntime } from './useDeviceRuntime';

afterEach(unmountAll);

const self = { deviceId: 'dev-1', device: {} } as unknown as OwnDevice;
const session = { me: { id: 'u1' } } as unknown as Session;

let seen: DeviceRuntimeValue;
let realtime: RealtimeOptions | undefined;
const closed = vi.fn();
const deps = (): RuntimeDeps => ({
  http: {} as RuntimeDeps['http'],
  base: '',
  register: async () => ({ self, devices: [] }),
  connect: (options) => ((realtime = options), { close: closed, connected: true }),
  openClient: () => new Promise(() => {}),
  receive: async () => [],
  sendAudit: async () => {},
  sendClip: async () => {},
  setTimer: () => 0,
  clearTimer: () => {},
  setRepeat: () => 0,
  clearRepeat: () => {},
  newKey: () => 'k',
  now: Date.now,
});

const failures: string[] = [];
/** A screen that asks for the client as soon as it appears. */
function Screen({ passwords }: { passwords: () => Promise<unknown> }) {
  useEffect(() => {
    passwords().catch((error: Error) => failures.push(error.message));
  }, []);
  return null;
}

function Probe({ session: given }: { session: Session | null }) {
  seen = useDeviceRuntime(given, { onLockAll: () => {}, deps });
  return given ? <Screen passwords={seen.passwords} /> : null;
}

describe('useDeviceRuntime', () => {
  it('is idle without a session', async () => {
    await mount(<Probe session={null} />);
    expect(seen.device.ready).toBe(false);
    await expect(seen.passwords()).rejects.toThrow('locked');
    await expect(seen.send({} as never, 'i', 'password', 'v')).rejects.toMatchObject({
      code: 'no_device',
    });
  });

  it('publishes the device and the notices, and stops with the session', async () => {
    const page = await mount(<Probe session={session} />);
    await until(() => seen.device.ready);
    expect(seen.device.self).toBe(self);
    // The screen's first request reached this session's runtime.
    expect(failures).toEqual([]);
    realtime!.onEvent!('policy.changed');
    await until(() => seen.policyTick === 1);
    seen.bumpLock();
    await until(() => seen.lockTick === 1);

    render(<Probe session={null} />, page);
    expect(seen.device.ready).toBe(false);
    await until(() => closed.mock.calls.length > 0);
    await expect(seen.passwords()).rejects.toThrow('locked');
  });
});
