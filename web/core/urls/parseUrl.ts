const scheme = /^[a-z][a-z\d+.-]*:/i;
// "localhost:8080/login" or "example.com:8443": a host and port, not a scheme.
const hostAndPort = /^[^:/?#]+:\d+(?:[/?#]|$)/;

function parse(text: string): URL | undefined {
  try {
    return new URL(text);
  } catch {
    return undefined;
  }
}

/** A typed or stored address as a URL; one without a scheme is taken as https. */
export function parseUrl(text: string): URL | undefined {
  const trimmed = text.trim();
  if (!trimmed) return undefined;
  if (hostAndPort.test(trimmed)) return parse(`https://${trimmed}`) ?? parse(trimmed);
  return parse(scheme.test(trimmed) ? trimmed : `https://${trimmed}`);
}

export function isWebUrl(url: URL): boolean {
  return url.protocol === 'http:' || url.protocol === 'https:';
}
