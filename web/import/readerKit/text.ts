import { parseUrl } from '../../core/urls';

const utf8 = new TextDecoder('utf-8', { fatal: false, ignoreBOM: true });

/** Bytes as UTF-8 text: invalid sequences replaced, a leading byte-order mark removed. */
export function decodeText(bytes: Uint8Array): string {
  return utf8.decode(bytes).replace(/^\uFEFF/, '');
}

/** Any value as text: null and absent give empty text. */
export function asText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint') {
    return String(value);
  }
  try {
    return JSON.stringify(value) ?? '';
  } catch {
    return '';
  }
}

/** Text with CR LF and lone CR line ends turned into LF. */
export function unixLines(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

/** A folder path split on its separators, each name trimmed, empty names dropped. */
export function splitPath(text: unknown, separator: RegExp | string = /[/\\]/): string[] {
  return asText(text)
    .split(separator)
    .map((name) => name.trim())
    .filter((name) => name !== '');
}

/** The host name of an address, else the address itself, trimmed. */
export function hostOrText(text: unknown): string {
  const value = asText(text);
  const host = parseUrl(value)?.hostname;
  return host ? host : value.trim();
}

/**
 * A date as ISO 8601 text in UTC: numbers (or digit-only text) are seconds below
 * 10^12 and milliseconds from there; other text is parsed as a date; empty when invalid.
 */
export function parseDate(value: unknown): string {
  if (value === null || value === undefined || value === '') return '';
  let date: Date;
  if (typeof value === 'number' || (typeof value === 'string' && /^\d+$/.test(value))) {
    const count = Number(value);
    date = new Date(count < 1_000_000_000_000 ? count * 1000 : count);
  } else {
    date = new Date(asText(value));
  }
  return Number.isNaN(date.getTime()) ? '' : date.toISOString();
}
