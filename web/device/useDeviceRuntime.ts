import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  idleDeviceRuntime,
  initialDeviceState,
  type DeviceRuntimeValue,
  type DeviceState,
  type InboxEntry,
} from '../app/deviceRuntime';
import type { Session } from '../core/account';
import type { VaultClient } from '../core/vault';
import { startDeviceRuntime, type DeviceRuntime, type RuntimeDeps } from './deviceRuntime';

/**
 * Runs this device's runtime while `session` is an unlocked session, and gives
 * the screens its state and operations. `deps` is made once per session.
 */
export function useDeviceRuntime(
  session: Session | null,
  { onLockAll, deps }: { onLockAll(): void; deps: (session: Session) => RuntimeDeps },
): DeviceRuntimeValue {
  const [device, setDevice] = useState<DeviceState>(initialDeviceState);
  const [inbox, setInbox] = useState<InboxEntry[]>([]);
  const [ticks, setTicks] = useState({ sync: 0, policy: 0, lock: 0 });
  const [runtime, setRuntime] = useState<DeviceRuntime | null>(null);
  const lockAll = useRef(onLockAll);
  lockAll.current = onLockAll;
  const makeDeps = useRef(deps);
  makeDeps.current = deps;

  useEffect(() => {
    setDevice(initialDeviceState);
    setInbox([]);
    if (!session) {
      setRuntime(null);
      return;
    }
    const started = startDeviceRuntime(session, makeDeps.current(session), {
      device: (update) => setDevice(update),
      inbox: (update) => setInbox(update),
      tick: (which) => setTicks((current) => ({ ...current, [which]: current[which] + 1 })),
      lockAll: () => lockAll.current(),
    });
    setRuntime(started);
    return () => started.stop();
  }, [session]);

  const operations = useMemo(() => {
    if (!runtime) return idleDeviceRuntime;
    return {
      itemEvent: runtime.itemEvent,
      send: runtime.send,
      reloadDevices: runtime.reloadDevices,
      dismissClip: runtime.dismiss,
      // The screens use the whole client; the runtime itself needs only a part of it.
      passwords: () => runtime.passwords() as Promise<VaultClient>,
    };
  }, [runtime]);

  const bumpLock = useMemo(
    () => () => setTicks((current) => ({ ...current, lock: current.lock + 1 })),
    [],
  );

  return {
    device,
    syncTick: ticks.sync,
    policyTick: ticks.policy,
    lockTick: ticks.lock,
    bumpLock,
    inbox,
    itemEvent: operations.itemEvent,
    send: operations.send,
    reloadDevices: operations.reloadDevices,
    dismissClip: operations.dismissClip,
    passwords: operations.passwords,
  };
}
