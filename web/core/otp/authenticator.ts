import { isCurrentItem, normaliseItem, type ItemValue, type ItemValueV2 } from '../items';
import { encodeBase32 } from './base32';
import type { TotpCandidate } from './candidates';
import { TotpError } from './errors';
import { parseTotp } from './parseTotp';
import type { ParsedSecret } from './secret';

/** An item as the vault holds it: unreadable ones carry an error instead of a value. */
export interface TotpVaultItem {
  id: string;
  folderId: string;
  value?: ItemValue;
  error?: string;
}

export interface AuthenticatorEntry {
  id: string;
  folderId: string;
  value: ItemValueV2;
  name: string;
  account: string;
  /** whether the stored secret can make codes */
  valid: boolean;
  /** The stored secret as read, when it can make codes. */
  parsed?: ParsedSecret;
}

const maxTitleLength = 200;

function readableTotp(item: TotpVaultItem): ItemValueV2 | undefined {
  return !item.error && item.value && isCurrentItem(item.value) && item.value.totp
    ? item.value
    : undefined;
}

function tryParse(text: string): ParsedSecret | undefined {
  try {
    return parseTotp(text);
  } catch (error) {
    if (error instanceof TotpError) return undefined;
    throw error;
  }
}

// What each stored value's secret reads as, read once per value.
const parsedValues = new WeakMap<ItemValueV2, ParsedSecret | undefined>();

function parsedOf(value: ItemValueV2): ParsedSecret | undefined {
  if (parsedValues.has(value)) return parsedValues.get(value);
  const parsed = tryParse(value.totp!);
  parsedValues.set(value, parsed);
  return parsed;
}

/** The identity of a secret for finding duplicates: its canonical base32, or nothing when it does not parse. */
export function secretKey(text: string): string | undefined {
  const parsed = tryParse(text);
  return parsed && encodeBase32(parsed.secret);
}

/** The readable items that hold a one-time code, as the authenticator lists them. */
export function totpEntries(items: readonly TotpVaultItem[]): AuthenticatorEntry[] {
  const entries = items.flatMap((item) => {
    const value = readableTotp(item);
    if (!value) return [];
    const parsed = parsedOf(value);
    return [
      {
        id: item.id,
        folderId: item.folderId,
        value,
        name: value.title || parsed?.issuer || '(untitled)',
        account: value.fields.username || parsed?.account || '',
        valid: !!parsed,
        ...(parsed ? { parsed } : {}),
      },
    ];
  });
  return entries.sort(
    (a, b) =>
      a.name.localeCompare(b.name) ||
      a.account.localeCompare(b.account) ||
      a.id.localeCompare(b.id),
  );
}

export interface NewTotpSplit {
  fresh: TotpCandidate[];
  dupes: TotpCandidate[];
}

/** Splits candidates into new ones and those whose secret is already stored or came earlier in the list. */
export function splitNewTotp(
  candidates: readonly TotpCandidate[],
  items: readonly TotpVaultItem[],
): NewTotpSplit {
  const known = new Set(items.flatMap((item) => secretKey(readableTotp(item)?.totp ?? '') ?? []));
  const split: NewTotpSplit = { fresh: [], dupes: [] };
  for (const candidate of candidates) {
    const key = secretKey(candidate.uri);
    if (key !== undefined && known.has(key)) {
      split.dupes.push(candidate);
    } else {
      split.fresh.push(candidate);
      if (key !== undefined) known.add(key);
    }
  }
  return split;
}

/** A new sign-in item holding the candidate's code. */
export function totpItem(candidate: TotpCandidate, title = ''): ItemValueV2 {
  const name =
    [...title.trim()].slice(0, maxTitleLength).join('') ||
    candidate.issuer ||
    candidate.account ||
    'Authenticator';
  return normaliseItem({
    v: 2,
    type: 'login',
    title: name,
    fields: candidate.account ? { username: candidate.account } : {},
    totp: candidate.uri,
  }) as ItemValueV2;
}
