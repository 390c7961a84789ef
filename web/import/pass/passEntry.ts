import { parse } from 'tldts';
import type { ImportedEntry } from '../protocol';
import { makeImportItem, type ImportCustomField } from '../readerKit/makeImportItem';
import { unixLines } from '../readerKit/text';

export const passUserKeys = ['login', 'user', 'username', 'email', 'e-mail'];
export const passUrlKeys = ['url', 'website', 'site', 'link', 'web'];
const passTotpKeys = ['otpauth', 'totp'];

const otpauthLine = /^otpauth:\/\//i;
const schemeLine = /^[a-z][a-z\d+.-]*:\/\//i;
const keyValueLine = /^([A-Za-z\d_][A-Za-z\d_ .-]{0,39}):(.*)$/;

/** An entry's folder path and title from its file path inside the store. */
export function passPath(path: string): { folders: string[]; title: string } {
  const names = path
    .replace(/\\/g, '/')
    .replace(/\.gpg$/i, '')
    .split('/')
    .filter((name) => name !== '');
  const title = names.pop();
  return { folders: names, title: title ?? 'Untitled' };
}

/** A title that names a site (a host under a public suffix of the ICANN section). */
function siteOf(title: string): string | undefined {
  const host = parse(title, { allowPrivateDomains: false });
  const isHostName = host.hostname !== null && host.hostname === title.toLowerCase();
  return isHostName && host.isIcann === true && host.domain ? title : undefined;
}

/**
 * One pass entry: the first line is the password; later lines give the one-time code,
 * addresses, the username and custom fields by their form, and everything else is notes.
 */
export function passEntry(text: string, path: string): ImportedEntry {
  const { folders, title } = passPath(path);
  const [password = '', ...lines] = unixLines(text).split('\n');
  let username: string | undefined;
  let totp: string | undefined;
  const uris: string[] = [];
  const custom: ImportCustomField[] = [];
  const notes: string[] = [];
  for (const line of lines) {
    const trimmed = line.trim();
    if (otpauthLine.test(trimmed)) {
      totp ??= trimmed;
      continue;
    }
    if (schemeLine.test(trimmed)) {
      uris.push(trimmed);
      continue;
    }
    const pair = keyValueLine.exec(line);
    if (!pair) {
      notes.push(line);
      continue;
    }
    const key = pair[1]!.trim();
    const value = pair[2]!.trim();
    const name = key.toLowerCase();
    if (passUserKeys.includes(name) && username === undefined) {
      username = value;
    } else if (passUrlKeys.includes(name)) {
      uris.push(value);
    } else if (passTotpKeys.includes(name)) {
      totp ??= value;
    } else {
      custom.push({ name: key, value });
    }
  }
  if (uris.length === 0) {
    const site = siteOf(title);
    if (site) uris.push(site);
  }
  return makeImportItem({
    title,
    path: folders,
    username,
    password,
    notes: notes.join('\n').trim(),
    uris,
    totp,
    custom,
  });
}
