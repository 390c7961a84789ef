// The five requests of the quick window (status aside): list, item, copy and
// type, and the switch behind the extension unlock.
import { ApiError } from '../../web/core/api';
import { registrableDomain, parseUrl } from '../../web/core/urls';
import { SHARED_UNIT, type DecryptedFolder, type DecryptedItem } from '../../web/core/vault';
import type { ItemSummary } from '../messages';
import { audit } from './audit';
import type { CoreDeps } from './context';
import { folderPaths, itemDetail, itemFieldValue, itemFields, itemSummary } from './itemFields';
import { compareShownTitles, firstInQuickOrder, type QuickOrder } from './quickOrder';
import type { OpenContext } from './session';
import { localKeys } from './state';
import type { Handler } from './types';

/** The clipboard clears after at most this long, whatever is asked (the native side's bound). */
export const longestClearSeconds = 120;
export const defaultClearSeconds = 30;

const text = (value: unknown, fallback = ''): string =>
  typeof value === 'string' ? value : fallback;

/** `limit` when it is a positive whole number (the quick window asks for 8), else undefined: all. */
const limitOf = (limit: unknown): number | undefined =>
  Number.isInteger(limit) && (limit as number) > 0 ? (limit as number) : undefined;

function findItem(open: OpenContext, id: unknown) {
  const item = typeof id === 'string' ? open.client.item(id) : undefined;
  if (!item || item.error) throw new ApiError(404, 'not_found');
  const folder = open.client.folders.find((candidate) => candidate.id === item.folderId);
  return { item, folder, fillOnly: folder?.access === 'fill' };
}

function checkedField(found: ReturnType<typeof findItem>, field: unknown): string {
  const allowed = itemFields(found.item.value, { fillOnly: found.fillOnly });
  if (typeof field !== 'string' || !allowed.some((entry) => entry.field === field))
    throw new ApiError(403, 'not_allowed');
  return field;
}

function hostOf(pageUrl: string): string {
  try {
    return parseUrl(pageUrl)?.hostname ?? '';
  } catch {
    return '';
  }
}

/**
 * Summaries are made once per item and kept until the folders change (a new
 * view), so that each keystroke over a large vault only searches and sorts.
 */
function summaryCache() {
  let folders: readonly DecryptedFolder[] | undefined;
  let paths = new Map<string, string>();
  let made = new WeakMap<DecryptedItem, ItemSummary>();
  return (current: readonly DecryptedFolder[]) => {
    if (current !== folders) {
      folders = current;
      paths = folderPaths(current);
      made = new WeakMap();
    }
    return (item: DecryptedItem): ItemSummary => {
      let summary = made.get(item);
      if (!summary) made.set(item, (summary = itemSummary(item, paths)));
      return summary;
    };
  };
}

/** Each item's place in the vault's list, made once per list and only when a tie needs it. */
function placeCache() {
  let list: readonly DecryptedItem[] | undefined;
  let places: Map<DecryptedItem, number> | undefined;
  return (current: readonly DecryptedItem[]) =>
    (item: DecryptedItem): number => {
      if (current !== list || !places) {
        list = current;
        places = new Map(current.map((entry, index) => [entry, index]));
      }
      return places.get(item) ?? -1;
    };
}

export function quickHandlers({ options, now, session }: CoreDeps) {
  const summaries = summaryCache();
  const places = placeCache();
  const opened = async (): Promise<OpenContext> => {
    const open = await session.ensureOpen();
    await session.touch();
    return open;
  };

  async function list({ query, pageUrl, tree, limit }: Record<string, unknown>) {
    const open = await opened();
    const { client } = open;
    const wanted = text(query);
    const readable = (items: readonly DecryptedItem[]) => items.filter((item) => !item.error);
    const summary = summaries(client.folders);
    const order: QuickOrder = {
      shownTitle: (item) => summary(item).title,
      placeOf: places(client.items()),
    };
    const most = limitOf(limit);
    let listed: ItemSummary[];
    if (options.passwordsOnly) listed = [];
    else if (most !== undefined) {
      const found = client.matching(wanted, { order: 'title' });
      listed = firstInQuickOrder(found, most, order).map(summary);
    } else {
      const found = readable(wanted !== '' ? client.search(wanted) : client.items());
      listed = found.map(summary).sort((a, b) => compareShownTitles(a.title, b.title));
    }
    let matches: ItemSummary[] = [];
    let moreMatches: ItemSummary[] = [];
    let domainName = '';
    if (typeof pageUrl === 'string' && pageUrl !== '') {
      try {
        const tiers = client.matchTiers(pageUrl).filter((ranked) => !ranked.it.error);
        const host = tiers.filter((ranked) => ranked.tier === 'host');
        matches = (host.length > 0 ? host : tiers).map((ranked) => summary(ranked.it));
        moreMatches =
          host.length > 0
            ? tiers.filter((ranked) => ranked.tier !== 'host').map((ranked) => summary(ranked.it))
            : [];
      } catch {
        matches = [];
        moreMatches = [];
      }
      const host = hostOf(pageUrl);
      domainName = host === '' ? '' : registrableDomain(host);
    }
    const answer: Record<string, unknown> = {
      matches,
      moreMatches,
      domainName,
      items: listed,
      online: client.online,
    };
    if (tree === true) {
      const folders = client.folders.filter((folder) => !folder.error && folder.kind !== 'folder');
      const vaults: { id: string; name: string; closed: boolean }[] = client.vaults
        .filter((vault) => !vault.error)
        .map((vault) => ({ id: vault.id, name: vault.name, closed: vault.closed === true }));
      if (folders.some((folder) => folder.vaultId === null))
        vaults.push({ id: SHARED_UNIT, name: 'Shared with me', closed: false });
      answer.vaults = vaults;
      answer.folders = folders.map((folder) => ({
        id: folder.id,
        vaultId: folder.vaultId ?? SHARED_UNIT,
        name: folder.name,
        parentId: folder.parentId ?? null,
        canEdit: folder.access === 'write',
      }));
    }
    return answer;
  }

  async function item({ id }: Record<string, unknown>) {
    const open = await opened();
    const found = findItem(open, id);
    return itemDetail(found.item, open.client, found.folder, found.fillOnly);
  }

  async function copy({ id, field }: Record<string, unknown>) {
    const open = await opened();
    const found = findItem(open, id);
    const name = checkedField(found, field);
    const asked = Number.isInteger(open.policy.clipClearSeconds)
      ? open.policy.clipClearSeconds
      : defaultClearSeconds;
    // The clipboard never keeps a value longer than the native bound, so that is what applies.
    const seconds = Math.min(asked, longestClearSeconds);
    const at = now();
    await options.clipboard.copy(itemFieldValue(found.item.value, name, at), seconds * 1000);
    await audit(open, 'item.copy', found.item.id, name, at);
    return { clearsIn: seconds };
  }

  async function typeIn({ id, field }: Record<string, unknown>) {
    if (!options.typeOut) throw new ApiError(400, 'bad_request');
    const open = await opened();
    const found = findItem(open, id);
    const name = checkedField(found, field);
    const at = now();
    try {
      await options.typeOut(itemFieldValue(found.item.value, name, at));
    } catch (error) {
      const reason = error instanceof Error ? error.message : String(error);
      throw new ApiError(409, reason === 'focus_moved' ? 'focus_moved' : 'no_typing');
    }
    await audit(open, 'item.fill', found.item.id, name, at);
    return { typed: true };
  }

  return { list, item, copy, typeIn };
}

/** The switch behind the extension unlock: writes or removes the browser manifests, then the key. */
export function extensionSwitch({ options, status }: CoreDeps): Handler {
  return async ({ on }) => {
    if (!options.nativeHost) throw new ApiError(400, 'bad_request');
    const wanted = on === true;
    try {
      await options.nativeHost(wanted);
    } catch {
      throw new ApiError(503, 'no_browsers');
    }
    if (wanted) await options.local.set({ [localKeys.nativeHost]: true });
    else await options.local.remove([localKeys.nativeHost]);
    return status();
  };
}
