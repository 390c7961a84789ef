import type { Watch } from './watch';

export const tickEveryMs = 60_000;

/** The core's lock check, then the watcher's; both swallow every error. */
export async function runTick(core: { tick(): Promise<unknown> }, watch: Watch): Promise<void> {
  await core.tick().catch(() => undefined);
  await watch.tick().catch(() => undefined);
}
