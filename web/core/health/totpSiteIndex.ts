import { registrableDomain } from '../urls';
import type { TotpSite } from './types';

export type TotpSiteIndex = ReadonlyMap<string, TotpSite>;

/** The sites by the registrable domain of each of their domains; a later site wins a shared key. */
export function totpSiteIndex(sites: readonly TotpSite[]): TotpSiteIndex {
  const index = new Map<string, TotpSite>();
  for (const site of sites) {
    for (const domain of site.domains) {
      const host = domain.trim().toLowerCase().replace(/\.$/, '');
      if (host) index.set(registrableDomain(host), site);
    }
  }
  return index;
}
