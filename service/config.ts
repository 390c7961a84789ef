import { homedir } from 'node:os';
import { isAbsolute, join } from 'node:path';
import { parseBrand } from './brand/brand';
import { passkeySettings } from './passkeys/settings';
import type { ServiceOptions } from './service';

export const DEFAULT_PORT = 8787;

/**
 * Where the service listens and keeps its data, from TESSALOCK_SERVICE_PORT and TESSALOCK_SERVICE_DB;
 * the sign-in pages' brand from TESSALOCK_SERVICE_BRAND (JSON {colour, displayName, label}), and the
 * passkeys' relying party from TESSALOCK_SERVICE_RP_ID and TESSALOCK_SERVICE_RP_ORIGINS.
 */
export function serviceConfig(env: NodeJS.ProcessEnv, home = homedir()): ServiceOptions {
  const portText = env.TESSALOCK_SERVICE_PORT?.trim() || String(DEFAULT_PORT);
  const port = Number(portText);
  if (!/^\d+$/.test(portText) || port > 65535) {
    throw new Error(`TESSALOCK_SERVICE_PORT must be a port number, not "${portText}"`);
  }
  // XDG base directories must be absolute; a relative value is ignored.
  const dataHome =
    env.XDG_DATA_HOME && isAbsolute(env.XDG_DATA_HOME)
      ? env.XDG_DATA_HOME
      : join(home, '.local', 'share');
  const db = env.TESSALOCK_SERVICE_DB || join(dataHome, 'tessalock-service', 'service.sqlite');
  const brandText = env.TESSALOCK_SERVICE_BRAND?.trim();
  const passkeys = passkeySettings(env);
  return {
    db,
    port,
    ...(brandText ? { brand: parseBrand(brandText) } : {}),
    ...(passkeys ? { passkeys } : {}),
  };
}
