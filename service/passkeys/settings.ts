/** Where passkeys may be used: the relying party and the page origins it accepts. */
export interface PasskeySettings {
  /** The relying-party id: the pages' host name, such as "vault.example.org". */
  rpId: string;
  /** Every page origin allowed to create and use passkeys, such as "https://vault.example.org". */
  origins: string[];
  /** The name authenticators show; "Tessalock" by default. */
  rpName?: string;
  /** "direct" asks authenticators for their attestation statement; "none" by default. */
  attestation?: 'none' | 'direct';
}

const hostName =
  /^(?=.{1,253}$)[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?(\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)*$/;

/** Reads the settings from TESSALOCK_SERVICE_RP_ID and TESSALOCK_SERVICE_RP_ORIGINS (comma-separated); none when unset. */
export function passkeySettings(env: NodeJS.ProcessEnv): PasskeySettings | undefined {
  const rpId = env.TESSALOCK_SERVICE_RP_ID?.trim().toLowerCase();
  const originsText = env.TESSALOCK_SERVICE_RP_ORIGINS?.trim();
  if (!rpId && !originsText) return undefined;
  if (!rpId || !hostName.test(rpId)) {
    throw new Error('TESSALOCK_SERVICE_RP_ID must be a host name, such as vault.example.org');
  }
  const origins = (originsText ?? '')
    .split(',')
    .map((origin) => origin.trim())
    .filter(Boolean);
  if (origins.length === 0)
    throw new Error('TESSALOCK_SERVICE_RP_ORIGINS must name at least one origin');
  for (const origin of origins) {
    let url: URL | undefined;
    try {
      url = new URL(origin);
    } catch {
      url = undefined;
    }
    const host = url?.hostname;
    if (!url || url.origin !== origin || (host !== rpId && !host!.endsWith(`.${rpId}`))) {
      throw new Error(`TESSALOCK_SERVICE_RP_ORIGINS: "${origin}" is not an origin under ${rpId}`);
    }
  }
  return { rpId, origins };
}
