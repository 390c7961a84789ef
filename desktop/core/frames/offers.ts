// Offers to save what was typed into a sign-in form, and the answers to them.
import { ApiError } from '../../../web/core/api';
import { isWebUrl, parseUrl } from '../../../web/core/urls';
import { normaliseItem, setItemPassword } from '../../../web/core/items';
import type { DecryptedItem } from '../../../web/core/vault';
import type { CoreDeps } from '../context';
import type { OpenContext } from '../session';
import { isRecord, localKeys, readKey, settingsOf } from '../state';
import { declinedKept, frameKeys, hostOf } from './frameState';
import { limits } from './limits';
import { saveTarget } from '../vault/lists';

export type Decision = { kind: 'save'; id: null } | { kind: 'update'; id: string } | null;

const fieldOf = (item: DecryptedItem, name: string): string => {
  const fields = item.value.fields ?? {};
  return Object.hasOwn(fields, name) && typeof fields[name] === 'string' ? fields[name] : '';
};

const isWritable = (open: OpenContext, item: DecryptedItem): boolean =>
  open.client.folders.find((folder) => folder.id === item.folderId)?.access === 'write';

/** The readable logins whose addresses match the page at the host tier. */
export function hostLogins(open: OpenContext, url: string): DecryptedItem[] {
  try {
    return open.client
      .matchTiers(url)
      .filter((ranked) => ranked.tier === 'host' && !ranked.it.error)
      .map((ranked) => ranked.it)
      .filter((item) => item.value.type === 'login');
  } catch {
    return [];
  }
}

/** Nothing when the login is stored as is; an update of the same user's login; else a new login. */
export function saveDecision(
  open: OpenContext,
  url: string,
  username: string,
  password: string,
): Decision {
  const logins = hostLogins(open, url);
  const same = (item: DecryptedItem) => fieldOf(item, 'username') === username;
  if (logins.some((item) => same(item) && fieldOf(item, 'password') === password)) return null;
  const sameUser = logins.find((item) => same(item) && isWritable(open, item));
  if (sameUser) return { kind: 'update', id: sameUser.id };
  if (username === '' && logins.length === 1 && isWritable(open, logins[0]!))
    return { kind: 'update', id: logins[0]!.id };
  return { kind: 'save', id: null };
}

/** The login of a host match that holds exactly these credentials. */
export const exactLogin = (open: OpenContext, url: string, username: string, password: string) =>
  hostLogins(open, url).find(
    (item) => fieldOf(item, 'username') === username && fieldOf(item, 'password') === password,
  );

/** An app page (not http or https) is named by its whole address, a web page by its origin. */
export function pageKey(url: string): { key: string; web: boolean } {
  const parsed = parseUrl(url);
  if (parsed && isWebUrl(parsed)) return { key: parsed.origin, web: true };
  return { key: url, web: false };
}

export async function declinedDigest(
  origin: string,
  username: string,
  password: string,
): Promise<string> {
  const bytes = new TextEncoder().encode([origin, username, password].join('\n'));
  const digest = new Uint8Array(await globalThis.crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function offerRules({ options, now, session }: CoreDeps) {
  const { local } = options;

  async function declined(): Promise<string[]> {
    const found = (await options.session.get([frameKeys.declined]))[frameKeys.declined];
    return Array.isArray(found) ? found.filter((entry) => typeof entry === 'string') : [];
  }

  return {
    /** Whether these credentials may be offered at all, before looking at the vault. */
    async offerable(url: string, username: string, password: string): Promise<boolean> {
      if (password === '' || password.length > limits.password) return false;
      const stored = await local.get([localKeys.account, localKeys.server, localKeys.settings]);
      if (!isRecord(stored[localKeys.account])) return false;
      const { key } = pageKey(url);
      const server = stored[localKeys.server];
      if (typeof server === 'string' && pageKey(server).key === key) return false;
      if ((settingsOf(stored[localKeys.settings]).neverSave ?? []).includes(key)) return false;
      return !(await declined()).includes(await declinedDigest(key, username, password));
    },

    async decline(url: string, username: string, password: string): Promise<void> {
      const digest = await declinedDigest(pageKey(url).key, username, password);
      await session.serial(async () => {
        const kept = (await declined()).filter((entry) => entry !== digest);
        await options.session.set({ [frameKeys.declined]: [...kept, digest].slice(-declinedKept) });
      });
    },

    /** Never offers this page again: its origin, or an app page's whole address. */
    async neverSave(url: string): Promise<void> {
      const { key } = pageKey(url);
      await session.serial(async () => {
        const settings = settingsOf(await readKey(local, localKeys.settings));
        const neverSave = settings.neverSave ?? [];
        if (!neverSave.includes(key))
          await local.set({
            [localKeys.settings]: { ...settings, neverSave: [...neverSave, key] },
          });
      });
    },

    /** A new login for the page: titled with the given title or the page's host. */
    async saveLogin(
      open: OpenContext,
      entry: {
        url: string;
        username: string;
        password: string;
        title?: string;
        folderId?: unknown;
      },
    ): Promise<string> {
      const { key, web } = pageKey(entry.url);
      const title = (entry.title ?? '').trim().slice(0, limits.title) || hostOf(entry.url);
      const value = normaliseItem({
        v: 2,
        type: 'login',
        title,
        fields: { username: entry.username, password: entry.password, notes: '' },
        uris: [{ uri: key, match: web ? 'domain' : 'exact' }],
        updatedAt: new Date(now()).toISOString(),
      });
      const folder = await saveTarget(open, entry.folderId);
      return open.client.save({ folderId: folder.id, value });
    },

    /** The new password on the matched login; the old one goes to its history. */
    async updateLogin(open: OpenContext, id: string, password: string): Promise<string> {
      const item = open.client.item(id);
      if (!item || item.error) throw new ApiError(404, 'not_found');
      return open.client.save({
        id,
        value: setItemPassword(item.value, password, new Date(now())),
      });
    },
  };
}

export type OfferRules = ReturnType<typeof offerRules>;
