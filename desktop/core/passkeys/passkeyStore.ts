// Passkeys kept inside login items: finding them by relying party, and
// storing a new one beside the login of the same user.
import { normaliseItem, upgradeItem, type Passkey } from '../../../web/core/items';
import type { DecryptedItem } from '../../../web/core/vault';
import { saveTarget } from '../vault/lists';
import type { OpenContext } from '../session';

export interface FoundPasskey {
  item: DecryptedItem;
  passkey: Passkey;
}

const passkeysOf = (item: DecryptedItem): Passkey[] => {
  const list = (item.value as { passkeys?: unknown }).passkeys;
  return Array.isArray(list) ? (list as Passkey[]) : [];
};

/** The stored passkeys of this relying party, limited to the allowed ids when any are given. */
export function storedPasskeys(
  open: OpenContext,
  rpId: string,
  allow: readonly string[] = [],
): FoundPasskey[] {
  return open.client
    .items()
    .filter((item) => !item.error && item.value.type === 'login')
    .flatMap((item) => passkeysOf(item).map((passkey) => ({ item, passkey })))
    .filter(
      ({ passkey }) =>
        passkey.rpId === rpId && (allow.length === 0 || allow.includes(passkey.credentialId)),
    );
}

export const isExcluded = (open: OpenContext, rpId: string, exclude: readonly string[]): boolean =>
  exclude.length > 0 &&
  storedPasskeys(open, rpId).some(({ passkey }) => exclude.includes(passkey.credentialId));

/** The writable login for the relying party's site with the same user name. */
export function joinLogin(
  open: OpenContext,
  rpId: string,
  userName: string,
): DecryptedItem | undefined {
  const writable = (item: DecryptedItem) =>
    open.client.folders.find((folder) => folder.id === item.folderId)?.access === 'write';
  let ranked: DecryptedItem[];
  try {
    ranked = open.client.match(`https://${rpId}/`);
  } catch {
    return undefined;
  }
  return ranked.find(
    (item) =>
      !item.error &&
      item.value.type === 'login' &&
      (item.value.fields?.username ?? '') === userName &&
      writable(item),
  );
}

/** Stores the passkey in the joined login, or in a new login named after the relying party. */
export async function storePasskey(
  open: OpenContext,
  passkey: Passkey,
  folderId: unknown,
  now: number,
): Promise<string> {
  const joined = joinLogin(open, passkey.rpId, passkey.userName);
  if (joined) {
    const value = upgradeItem(joined.value, new Date(now));
    const passkeys = 'passkeys' in value ? value.passkeys : [];
    return open.client.save({
      id: joined.id,
      value: { ...value, passkeys: [...passkeys, passkey] },
    });
  }
  const value = normaliseItem({
    v: 2,
    type: 'login',
    title: passkey.rpId,
    fields: { username: passkey.userName, password: '', notes: '' },
    uris: [{ uri: `https://${passkey.rpId}`, match: 'domain' }],
    passkeys: [passkey],
    updatedAt: new Date(now).toISOString(),
  });
  const folder = await saveTarget(open, folderId);
  return open.client.save({ folderId: folder.id, value });
}
