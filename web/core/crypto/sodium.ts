import libsodium from 'libsodium-wrappers-sumo';

export type Sodium = typeof libsodium;

let initialised: Promise<Sodium> | undefined;

/** The initialised libsodium instance; the first call starts the one shared initialisation. */
export function sodium(): Promise<Sodium> {
  initialised ??= libsodium.ready.then(() => libsodium);
  return initialised;
}

/** Waits for libsodium without needing the instance. */
export async function ready(): Promise<void> {
  await sodium();
}
