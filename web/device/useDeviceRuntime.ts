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
  // Published state carries the runtime it came from, so that a new session
  // starts from the initial state without a reset racing its first answers.
  const [published, setPublished] = useState<{
    owner: object | null;
    device: DeviceState;
    inbox: InboxEntry[];
    syncFailure: unknown;
  }>({ owner: null, device: initialDeviceState, inbox: [], syncFailure: null });
  const [ticks, setTicks] = useState({ sync: 0, policy: 0, lock: 0 });
  const lockAll = useRef(onLockAll);
  lockAll.current = onLockAll;
  const makeDeps = useRef(deps);
  makeDeps.current = deps;

  // Started while rendering, so that screens whose effects run before this
  // hook's (children first) already reach the new session's runtime.
  const runtime = useMemo<(DeviceRuntime & { owner: object }) | null>(() => {
    if (!session) return null;
    const owner = {};
    type Mine = { device: DeviceState; inbox: InboxEntry[]; syncFailure: unknown };
    const publish = (change: (mine: Mine) => Partial<Mine>) =>
      setPublished((current) => {
        const mine: Mine =
          current.owner === owner
            ? current
            : { device: initialDeviceState, inbox: [], syncFailure: null };
        return { owner, ...mine, ...change(mine) };
      });
    const started = startDeviceRuntime(session, makeDeps.current(session), {
      device: (update) => publish((mine) => ({ device: update(mine.device) })),
      inbox: (update) => publish((mine) => ({ inbox: update(mine.inbox) })),
      tick: (which) => setTicks((current) => ({ ...current, [which]: current[which] + 1 })),
      syncFailure: (failure) => publish(() => ({ syncFailure: failure })),
      lockAll: () => lockAll.current(),
    });
    return Object.assign(started, { owner });
  }, [session]);

  useEffect(() => {
    if (!runtime) return;
    return () => runtime.stop();
  }, [runtime]);

  const own = runtime !== null && published.owner === runtime.owner;
  const device = own ? published.device : initialDeviceState;
  const inbox = own ? published.inbox : [];
  const syncFailure = own ? published.syncFailure : null;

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
    syncFailure,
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
