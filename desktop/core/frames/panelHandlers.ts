// Messages from the core's own panels: the fill menu, the save offer and the
// passkey prompt, each bound to its page's tab by a nonce.
import { ApiError } from '../../../web/core/api';
import { generatePassword, passwordLengthRange } from '../../../web/core/generator';
import { registrableDomain } from '../../../web/core/urls';
import type { DecryptedItem } from '../../../web/core/vault';
import { audit } from '../audit';
import { folderPaths } from '../itemFields';
import { createPasskey, signWithPasskey } from '../passkeys/authenticator';
import { PasskeyError } from '../passkeys/passkeyError';
import { isExcluded, joinLogin, storedPasskeys, storePasskey } from '../passkeys/passkeyStore';
import type { OpenContext } from '../session';
import { fillEntry, fillValues, findLogin, itemMatches, type FrameDeps } from './frameContext';
import {
  frameKeys,
  frameRelation,
  freshEntries,
  hostOf,
  originOf,
  type Frame,
  type MenuEntry,
  type PasskeyRequestEntry,
  type SaveEntry,
} from './frameState';
import { badRequest, limits, passwordOf } from './limits';
import { writableLists } from '../vault/lists';
import { saveDecision } from './offers';
import type { FrameHandler } from './pageHandlers';

const generatedLength = 12;

export function panelHandlers(deps: FrameDeps): Record<string, FrameHandler> {
  const { options, now, fills, offers, deliver, openIfUnlocked, opened, handler } = deps;
  const store = options.session;

  async function menuOf(nonce: unknown, frame: Frame) {
    const menus = await freshEntries<MenuEntry>(store, 'menus', now());
    const entry =
      typeof nonce === 'string' && Object.hasOwn(menus, nonce) ? menus[nonce] : undefined;
    if (!entry || entry.tabId !== frame.tabId) throw new ApiError(404, 'no_menu');
    return { menus, entry, nonce: nonce as string };
  }

  async function useUp(nonce: string): Promise<void> {
    const menus = await freshEntries<MenuEntry>(store, 'menus', now());
    delete menus[nonce];
    await store.set({ [frameKeys.menus]: menus });
  }

  /** A cross-site frame is refused; a same-site one needs the user's confirmation. */
  function checkFrame(entry: MenuEntry, confirmed: unknown): void {
    const relation = frameRelation(entry.url, entry.topUrl);
    if (relation === 'cross-site') throw new ApiError(403, 'cross_site_frame');
    if (relation === 'same-site' && confirmed !== true) throw new ApiError(409, 'confirm_frame');
  }

  function matchesOf(open: OpenContext, entry: MenuEntry) {
    let ranked: { it: DecryptedItem; tier: string }[];
    try {
      ranked = open.client.matchTiers(entry.url).filter((match) => !match.it.error);
    } catch {
      ranked = [];
    }
    const wanted = entry.query.toLowerCase();
    if (wanted !== '')
      ranked = ranked.filter(({ it }) =>
        [it.value.title, it.value.fields?.username ?? ''].some((text) =>
          text.toLowerCase().includes(wanted),
        ),
      );
    const remembered = fills.choiceOf(open, hostOf(entry.url))?.id;
    const first = ranked.find(({ it }) => it.id === remembered);
    if (first)
      ranked = [{ it: first.it, tier: 'host' }, ...ranked.filter((match) => match !== first)];
    return ranked;
  }

  async function menuItems({ nonce, expand }: Record<string, unknown>, frame: Frame) {
    const { entry } = await menuOf(nonce, frame);
    const host = hostOf(entry.url);
    const answer: Record<string, unknown> = {
      state: 'locked',
      host,
      topHost: hostOf(entry.topUrl),
      frame: frameRelation(entry.url, entry.topUrl),
      ...(entry.signup ? { signup: true } : {}),
      ...(entry.canGenerate ? { canGenerate: true } : {}),
      items: [],
      moreCount: 0,
      domainName: host === '' ? '' : registrableDomain(host),
      expanded: false,
    };
    const open = await openIfUnlocked();
    if (!open) return answer;
    answer.state = 'unlocked';
    if (entry.signup) return answer;
    const matches = matchesOf(open, entry);
    const hostTier = matches.filter((match) => match.tier === 'host');
    const expanded = expand === true || hostTier.length === 0;
    const paths = folderPaths(open.client.folders);
    answer.items = (expanded ? matches : hostTier).map(({ it }) => fillEntry(it, paths));
    answer.moreCount = matches.length - hostTier.length;
    answer.expanded = expanded;
    return answer;
  }

  /** Delivers a fill; one the page did not perform is a 409 with its reason. */
  async function fillFrame(entry: MenuEntry, message: Record<string, unknown>): Promise<void> {
    const answer = await deliver(entry.tabId, entry.frameId, message);
    if (answer.filled !== true) throw new ApiError(409, answer.reason || 'not_filled');
  }

  async function menuFill({ nonce, id, confirmed }: Record<string, unknown>, frame: Frame) {
    const { entry, nonce: key } = await menuOf(nonce, frame);
    checkFrame(entry, confirmed);
    const open = await opened();
    const item = findLogin(open, id);
    if (!itemMatches(open, item, entry.url)) throw new ApiError(403, 'not_allowed');
    await useUp(key);
    const at = now();
    await fillFrame(entry, {
      type: 'fill',
      nonce: key,
      origin: originOf(entry.url),
      ...fillValues(item, at),
    });
    await audit(open, 'item.fill', item.id, 'password', at);
    if (entry.frameId === 0) {
      const host = hostOf(entry.url);
      if (host !== '')
        await fills.rememberFill(open, host, (current) => ({
          id: item.id,
          auto: current?.id === item.id ? current.auto : true,
          t: 0,
        }));
    }
    return { filled: true };
  }

  async function policyOf() {
    const open = await openIfUnlocked();
    return open?.policy;
  }

  async function menuMake(message: Record<string, unknown>, frame: Frame) {
    const { entry } = await menuOf(message.nonce, frame);
    if (!entry.signup) throw new ApiError(403, 'not_signup');
    const { length } = message;
    if (
      !Number.isInteger(length) ||
      (length as number) < limits.generated.min ||
      (length as number) > limits.generated.max
    )
      throw badRequest();
    const classes = ['lower', 'upper', 'digits', 'symbols'] as const;
    const chosen = Object.fromEntries(classes.map((name) => [name, message[name] === true]));
    if (!classes.some((name) => chosen[name])) throw badRequest();
    const policy = await policyOf();
    const minLength = Math.max(passwordLengthRange.min, policy?.minLength ?? 0);
    try {
      const made = await generatePassword(
        {
          ...chosen,
          length: Math.max(length as number, minLength),
          avoidLookAlikes: message.avoidLookAlikes === true,
        },
        policy ? { minLength: policy.minLength, requireClasses: policy.requireClasses } : {},
      );
      return { value: made.password, minLength };
    } catch {
      throw badRequest();
    }
  }

  async function menuGenerate({ nonce, confirmed, value }: Record<string, unknown>, frame: Frame) {
    const { entry, nonce: key } = await menuOf(nonce, frame);
    if (!entry.signup) throw new ApiError(403, 'not_signup');
    const password =
      value === undefined || value === null || value === ''
        ? (await generatePassword({ length: generatedLength, symbols: true })).password
        : passwordOf(value);
    checkFrame(entry, confirmed);
    await useUp(key);
    await fillFrame(entry, {
      type: 'fill',
      nonce: key,
      origin: originOf(entry.url),
      generated: true,
      password,
    });
    return { filled: true };
  }

  async function offerOf(nonce: unknown, frame: Frame, missing = 404) {
    const saves = await freshEntries<SaveEntry>(store, 'saves', now());
    const entry = saves[String(frame.tabId)];
    if (!entry || typeof nonce !== 'string' || entry.nonce !== nonce)
      throw new ApiError(missing, 'no_offer');
    return { saves, entry };
  }

  async function saveOffer({ nonce }: Record<string, unknown>, frame: Frame) {
    const { entry } = await offerOf(nonce, frame);
    const open = await openIfUnlocked();
    const host = hostOf(entry.url);
    const matched = open && entry.id ? open.client.item(entry.id) : undefined;
    return {
      kind: entry.kind,
      host,
      username: entry.username,
      title: matched && !matched.error ? matched.value.title : host,
      folders: open ? writableLists(open.client) : [],
    };
  }

  async function saveUnlock({ nonce, password }: Record<string, unknown>, frame: Frame) {
    await offerOf(nonce, frame, 409);
    const unlock = handler('unlock');
    if (!unlock) throw badRequest();
    await unlock({ type: 'unlock', password });
    const open = await opened();
    const { saves, entry } = await offerOf(nonce, frame, 409);
    const decision = saveDecision(open, entry.url, entry.username, entry.password);
    if (!decision) {
      delete saves[String(frame.tabId)];
      await store.set({ [frameKeys.saves]: saves });
      return { kind: null };
    }
    saves[String(frame.tabId)] = { ...entry, kind: decision.kind, id: decision.id };
    await store.set({ [frameKeys.saves]: saves });
    return saveOffer({ nonce }, frame);
  }

  async function saveFolder(message: Record<string, unknown>, frame: Frame) {
    await offerOf(message.nonce, frame);
    const create = handler('folderCreate');
    if (!create) throw badRequest();
    const { nonce: _, ...rest } = message;
    return create({ ...rest, type: 'folderCreate' });
  }

  async function saveAnswer(
    { nonce, answer, folderId, title }: Record<string, unknown>,
    frame: Frame,
  ) {
    const { saves, entry } = await offerOf(nonce, frame);
    const forget = async () => {
      delete saves[String(frame.tabId)];
      await store.set({ [frameKeys.saves]: saves });
    };
    if (answer === 'never') {
      await offers.neverSave(entry.url);
      await offers.decline(entry.url, entry.username, entry.password);
      await forget();
      return { done: 'never' };
    }
    if (answer !== 'save' && answer !== 'update') {
      await offers.decline(entry.url, entry.username, entry.password);
      await forget();
      return { done: 'dismissed' };
    }
    const open = await opened();
    const given = typeof title === 'string' ? title : undefined;
    let id: string;
    let done: 'save' | 'update';
    if (answer === 'update' && entry.kind === 'update' && entry.id) {
      id = await offers.updateLogin(open, entry.id, entry.password);
      done = 'update';
    } else {
      id = await offers.saveLogin(open, { ...entry, ...(given ? { title: given } : {}), folderId });
      done = 'save';
    }
    await forget();
    return { done, id };
  }

  async function requestOf(nonce: unknown, frame: Frame, missing: number) {
    const requests = await freshEntries<PasskeyRequestEntry>(store, 'passkeys', now());
    const entry =
      typeof nonce === 'string' && Object.hasOwn(requests, nonce) ? requests[nonce] : undefined;
    if (!entry || entry.tabId !== frame.tabId) throw new ApiError(missing, 'no_request');
    return { requests, entry, nonce: nonce as string };
  }

  const userOfRequest = (entry: PasskeyRequestEntry) =>
    (entry.request.user as { id: string; name: string } | undefined) ?? { id: '', name: '' };
  const idsOf = (value: unknown): string[] => (Array.isArray(value) ? (value as string[]) : []);

  async function passkeyView({ nonce }: Record<string, unknown>, frame: Frame) {
    const { entry } = await requestOf(nonce, frame, 404);
    const userName = entry.kind === 'create' ? userOfRequest(entry).name : '';
    const base = { kind: entry.kind, rpId: entry.rpId, userName };
    const open = await openIfUnlocked();
    if (!open) return { state: 'locked', ...base };
    if (entry.kind === 'get')
      return {
        state: 'unlocked',
        ...base,
        passkeys: storedPasskeys(open, entry.rpId, idsOf(entry.request.allow)).map(
          ({ item, passkey }) => ({
            id: passkey.credentialId,
            title: item.value.title,
            userName: passkey.userName,
          }),
        ),
      };
    const joined = joinLogin(open, entry.rpId, userName);
    return {
      state: 'unlocked',
      ...base,
      folders: writableLists(open.client),
      join: joined ? { id: joined.id, title: joined.value.title } : null,
    };
  }

  async function passkeyAnswer(
    { nonce, answer, id, folderId }: Record<string, unknown>,
    frame: Frame,
  ) {
    const { requests, entry, nonce: key } = await requestOf(nonce, frame, 409);
    const forget = async () => {
      delete requests[key];
      await store.set({ [frameKeys.passkeys]: requests });
    };
    const send = (message: Record<string, unknown>) =>
      deliver(entry.tabId, entry.frameId, { type: 'passkey', nonce: key, ...message });
    if (answer !== 'use') {
      const result = answer === 'fallback' ? 'fallback' : 'cancel';
      await forget();
      await send({ result });
      return { done: result };
    }
    const open = await opened();
    const uv = entry.request.userVerification !== 'discouraged';
    const challenge = entry.request.challenge as string;
    try {
      if (entry.kind === 'get') {
        const found = storedPasskeys(open, entry.rpId, idsOf(entry.request.allow)).find(
          ({ passkey }) => passkey.credentialId === id,
        );
        if (!found) throw new ApiError(404, 'not_found');
        const credential = await signWithPasskey({
          passkey: found.passkey,
          origin: entry.origin,
          challenge,
          uv,
          ...(options.subtle ? { subtle: options.subtle } : {}),
        });
        const delivered = await send({ result: 'credential', credential });
        if (delivered.delivered !== true) throw new ApiError(409, 'not_delivered');
        await forget();
        await audit(open, 'item.fill', found.item.id, 'passkey', now());
        return { done: 'signed_in' };
      }
      if (isExcluded(open, entry.rpId, idsOf(entry.request.exclude)))
        throw new ApiError(409, 'excluded');
      const made = await createPasskey({
        origin: entry.origin,
        rpId: entry.rpId,
        user: userOfRequest(entry),
        challenge,
        uv,
        now,
        ...(options.subtle ? { subtle: options.subtle } : {}),
      });
      const itemId = await storePasskey(open, made.passkey, folderId, now());
      const delivered = await send({ result: 'credential', credential: made.response });
      if (delivered.delivered !== true) throw new ApiError(409, 'not_delivered');
      await forget();
      return { done: 'saved', id: itemId };
    } catch (error) {
      if (error instanceof PasskeyError) throw badRequest();
      throw error;
    }
  }

  return {
    'menu.items': menuItems,
    'menu.fill': menuFill,
    'menu.make': menuMake,
    'menu.generate': menuGenerate,
    'save.offer': saveOffer,
    'save.unlock': saveUnlock,
    'save.folder': saveFolder,
    'save.answer': saveAnswer,
    'passkey.view': passkeyView,
    'passkey.answer': passkeyAnswer,
  };
}
