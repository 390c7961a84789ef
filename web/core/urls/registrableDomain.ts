import { getDomain, parse } from 'tldts';

const options = { allowPrivateDomains: true, extractHostname: false } as const;

/**
 * The part of a host name that one owner controls, by the public-suffix list with its private
 * section, so that sites on a shared hosting domain stay apart. An IP address stands for itself.
 */
export function registrableDomain(hostName: string): string {
  const host = hostName.replace(/^\[(.*)\]$/, '$1');
  if (parse(host, options).isIp) return host;
  return getDomain(host, options) ?? host;
}
