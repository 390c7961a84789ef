// Filling and saving for apps and the platform's autofill service: entries of
// the core's message table.
import { ApiError } from '../../../web/core/api';
import { upgradeItem } from '../../../web/core/items';
import type { DecryptedItem } from '../../../web/core/vault';
import { audit } from '../audit';
import { folderPaths } from '../itemFields';
import type { Handler } from '../types';
import {
  fillEntry,
  fillValues,
  findLogin,
  isFillOnly,
  itemMatches,
  type FrameDeps,
} from './frameContext';
import { hostOf } from './frameState';
import { badRequest, pageOf, pagesOf, passwordOf, queryOf, titleOf, usernameOf } from './limits';
import { writableLists } from '../vault/lists';
import { pageKey, saveDecision } from './offers';

const listed = 50;

export function appHandlers(deps: FrameDeps): Record<string, Handler> {
  const { options, now, fills, offers, opened } = deps;
  const saveWait = options.saveWait ?? 8000;

  async function autofillList({ pages, query }: Record<string, unknown>) {
    const addresses = pagesOf(pages);
    const wanted = queryOf(query).toLowerCase();
    const open = await opened();
    const paths = folderPaths(open.client.folders);
    const seen = new Set<string>();
    const matches: DecryptedItem[] = [];
    for (const page of addresses) {
      let ranked: DecryptedItem[];
      try {
        ranked = open.client.match(page);
      } catch {
        ranked = [];
      }
      for (const item of ranked)
        if (!item.error && item.value.type === 'login' && !seen.has(item.id)) {
          seen.add(item.id);
          matches.push(item);
        }
    }
    const found = (wanted === '' ? open.client.items() : open.client.search(wanted)).filter(
      (item) => !item.error && item.value.type === 'login',
    );
    return {
      matches: matches.slice(0, listed).map((item) => fillEntry(item, paths)),
      items: found.slice(0, listed).map((item) => fillEntry(item, paths)),
    };
  }

  async function autofillFill({ id, pages, remember }: Record<string, unknown>) {
    const addresses = pagesOf(pages);
    const open = await opened();
    const item = findLogin(open, id);
    let remembered = false;
    if (!addresses.some((page) => itemMatches(open, item, page))) {
      if (isFillOnly(open, item)) throw new ApiError(403, 'not_allowed');
      if (remember !== true) throw new ApiError(409, 'confirm_app');
      const apps = addresses.filter((page) => page.toLowerCase().startsWith('androidapp:'));
      const folder = open.client.folders.find((candidate) => candidate.id === item.folderId);
      if (apps.length > 0 && folder?.access === 'write') {
        const value = upgradeItem(item.value, new Date(now()));
        if ('custom' in value) {
          const uris = [...value.uris, ...apps.map((uri) => ({ uri, match: 'exact' as const }))];
          await open.client.save({ id: item.id, value: { ...value, uris } });
          remembered = true;
        }
      }
    }
    const at = now();
    const { username, password } = fillValues(item, at);
    await audit(open, 'item.fill', item.id, 'password', at);
    return { username, password, remembered };
  }

  async function autofillOffer({ page, username, password, title }: Record<string, unknown>) {
    const url = pageOf(page);
    const user = usernameOf(username);
    const secret = passwordOf(password);
    const given = titleOf(title);
    const open = await opened();
    if (!(await offers.offerable(url, user, secret))) return { offer: null };
    const decision = saveDecision(open, url, user, secret);
    if (!decision) return { offer: null };
    const matched = decision.id ? open.client.item(decision.id) : undefined;
    return {
      offer: decision.kind,
      id: decision.id,
      title: matched && !matched.error ? matched.value.title : given.trim() || hostOf(url),
      folders: writableLists(open.client),
    };
  }

  async function autofillSave(message: Record<string, unknown>) {
    const url = pageOf(message.page);
    const user = usernameOf(message.username);
    const secret = passwordOf(message.password);
    const title = titleOf(message.title);
    const { answer } = message;
    if (answer === 'never') {
      await offers.neverSave(url);
      return { done: 'never' };
    }
    if (answer !== 'save' && answer !== 'update') throw badRequest();
    const open = await opened();
    const decision = saveDecision(open, url, user, secret);
    if (!decision) throw new ApiError(409, 'no_offer');
    let done: 'save' | 'update' = 'save';
    let id: string;
    if (answer === 'update' && decision.kind === 'update') {
      id = await offers.updateLogin(open, decision.id, secret);
      done = 'update';
    } else {
      id = await offers.saveLogin(open, {
        url,
        username: user,
        password: secret,
        title,
        folderId: message.folderId,
      });
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    await Promise.race([
      open.client.sync().catch(() => undefined),
      new Promise((resolve) => (timer = setTimeout(resolve, saveWait))),
    ]);
    clearTimeout(timer);
    return { done, id };
  }

  function httpsHost(pageUrl: unknown): string {
    const url = pageOf(pageUrl);
    const { key, web } = pageKey(url);
    if (!web || !key.startsWith('https:')) throw badRequest();
    return hostOf(url);
  }

  async function autofillSetting({ pageUrl }: Record<string, unknown>) {
    const host = httpsHost(pageUrl);
    const open = await opened();
    const choice = fills.choiceOf(open, host);
    return { host, remembered: choice !== undefined, auto: choice ? choice.auto : false };
  }

  async function setAutofill({ pageUrl, auto }: Record<string, unknown>) {
    const host = httpsHost(pageUrl);
    if (typeof auto !== 'boolean') throw badRequest();
    const open = await opened();
    const stored = await fills.rememberFill(open, host, (current) =>
      current ? { ...current, auto } : undefined,
    );
    if (!stored) throw new ApiError(404, 'nothing_remembered');
    return { host, remembered: true, auto: stored.auto };
  }

  return {
    autofillList,
    autofillFill,
    autofillOffer,
    autofillSave,
    autofillSetting,
    setAutofill,
  };
}
