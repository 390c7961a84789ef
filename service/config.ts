import { appendFileSync, existsSync } from 'node:fs';
import { homedir } from 'node:os';
import { isAbsolute, join } from 'node:path';
import { parseBrand } from './brand/brand';
import type { RangeOptions } from './breaches/routes';
import { passkeySettings } from './passkeys/settings';
import type { ServiceOptions } from './service';

export const DEFAULT_PORT = 8787;

/**
 * Where the service listens and keeps its data, from TESSALOCK_SERVICE_PORT and TESSALOCK_SERVICE_DB;
 * the sign-in pages' brand from TESSALOCK_SERVICE_BRAND (JSON {colour, displayName, label}), and the
 * passkeys' relying party from TESSALOCK_SERVICE_RP_ID and TESSALOCK_SERVICE_RP_ORIGINS; the
 * folder that receives the e-mails it would send from TESSALOCK_SERVICE_MAIL_DIR; a folder of the
 * App's browser build to offer at its own origin from TESSALOCK_SERVICE_PAGES, and the address
 * browsers reach it at (which mailed links point to) from TESSALOCK_SERVICE_WEB_ORIGIN.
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
  const range = rangeSwitches(env);
  const mailDrop = env.TESSALOCK_SERVICE_MAIL_DIR?.trim();
  const pages = env.TESSALOCK_SERVICE_PAGES?.trim();
  const webOrigin = originSetting(env.TESSALOCK_SERVICE_WEB_ORIGIN);
  return {
    db,
    port,
    ...(mailDrop ? { mailDrop } : {}),
    ...(pages ? { pages } : {}),
    ...(webOrigin ? { webOrigin } : {}),
    ...(range ? { range } : {}),
    ...(brandText ? { brand: parseBrand(brandText) } : {}),
    ...(passkeys ? { passkeys } : {}),
  };
}

/**
 * Test switches of the breach range route: it fails while the file named by
 * TESSALOCK_SERVICE_RANGE_FAIL_WHILE exists, and TESSALOCK_SERVICE_RANGE_LOG
 * names a file that gets one JSON line per request (what it carried, never a
 * header's value but "Add-Padding").
 */
export function rangeSwitches(env: NodeJS.ProcessEnv): RangeOptions | undefined {
  const failWhile = env.TESSALOCK_SERVICE_RANGE_FAIL_WHILE?.trim();
  const log = env.TESSALOCK_SERVICE_RANGE_LOG?.trim();
  if (!failWhile && !log) return undefined;
  return {
    ...(failWhile ? { failing: () => existsSync(failWhile) } : {}),
    ...(log ? { seen: (request) => appendFileSync(log, `${JSON.stringify(request)}\n`) } : {}),
  };
}

/** An http(s) origin, as written: scheme, host and port only. */
function originSetting(text: string | undefined): string | undefined {
  const value = text?.trim();
  if (!value) return undefined;
  let url: URL | undefined;
  try {
    url = new URL(value);
  } catch {
    url = undefined;
  }
  if (!url || !/^https?:$/.test(url.protocol) || url.origin !== value) {
    throw new Error(
      `TESSALOCK_SERVICE_WEB_ORIGIN must be an origin such as http://127.0.0.1:8787, not "${value}"`,
    );
  }
  return value;
}
