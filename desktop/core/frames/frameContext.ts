// What the page, panel and app handlers share.
import { ApiError } from '../../../web/core/api';
import type { DecryptedItem } from '../../../web/core/vault';
import type { CoreDeps } from '../context';
import { itemFieldValue } from '../itemFields';
import type { OpenContext } from '../session';
import { readKey, sessionKeys } from '../state';
import type { Handler } from '../types';
import { fillChoices, type FillChoices } from './fillChoices';
import { offerRules, type OfferRules } from './offers';

export interface Delivery {
  filled?: boolean;
  delivered?: boolean;
  reason?: string;
}

export interface FrameDeps extends CoreDeps {
  fills: FillChoices;
  offers: OfferRules;
  /** Sends a fill or a passkey answer to a page's frame. */
  deliver: (tabId: number, frameId: number, message: unknown) => Promise<Delivery>;
  /** The open context while unlocked, else nothing. */
  openIfUnlocked: () => Promise<OpenContext | undefined>;
  /** An open context, touched; 423 while locked. */
  opened: () => Promise<OpenContext>;
  /** A handler of the core's message table by type. */
  handler: (type: string) => Handler | undefined;
}

export function frameDeps(
  deps: CoreDeps,
  handler: (type: string) => Handler | undefined,
): FrameDeps {
  const { options, session } = deps;
  const deliver = options.deliver ?? (async () => ({ filled: false }));
  return {
    ...deps,
    fills: fillChoices(deps.now),
    offers: offerRules(deps),
    deliver: async (tabId, frameId, message) => {
      try {
        return ((await deliver(tabId, frameId, message)) ?? {}) as Delivery;
      } catch {
        return { filled: false, delivered: false };
      }
    },
    async openIfUnlocked() {
      if ((await readKey(options.session, sessionKeys.unlocked)) === undefined) return undefined;
      try {
        const open = await session.ensureOpen();
        await session.touch();
        return open;
      } catch {
        return undefined;
      }
    },
    async opened() {
      const open = await session.ensureOpen();
      await session.touch();
      return open;
    },
    handler,
  };
}

/** A readable login of the vault, or 404. */
export function findLogin(open: OpenContext, id: unknown): DecryptedItem {
  const item = typeof id === 'string' ? open.client.item(id) : undefined;
  if (!item || item.error || item.value.type !== 'login') throw new ApiError(404, 'not_found');
  return item;
}

export const isFillOnly = (open: OpenContext, item: DecryptedItem): boolean =>
  open.client.folders.find((folder) => folder.id === item.folderId)?.access === 'fill';

/** Whether the item's addresses match the page at any tier. */
export function itemMatches(open: OpenContext, item: DecryptedItem, url: string): boolean {
  try {
    return open.client.matchTiers(url).some((ranked) => ranked.it.id === item.id);
  } catch {
    return false;
  }
}

/** Username, password and the current one-time code (empty without a secret). */
export function fillValues(item: DecryptedItem, now: number) {
  const totp = (item.value as { totp?: unknown }).totp;
  return {
    username: itemFieldValue(item.value, 'username', now),
    password: itemFieldValue(item.value, 'password', now),
    totp: typeof totp === 'string' && totp !== '' ? itemFieldValue(item.value, 'totp', now) : '',
  };
}

/** An entry of an item list offered for filling. */
export function fillEntry(item: DecryptedItem, paths: ReadonlyMap<string, string>) {
  return {
    id: item.id,
    title: item.value.title || '(untitled)',
    username: itemFieldValue(item.value, 'username', 0),
    folder: paths.get(item.folderId) ?? '',
  };
}
