// Messages from web pages' frames: fill menus, submitted forms, passkey
// requests and automatic filling.
import { ApiError } from '../../../web/core/api';
import { audit } from '../audit';
import { PasskeyError } from '../passkeys/passkeyError';
import { isExcluded, storedPasskeys } from '../passkeys/passkeyStore';
import { resolveRpId } from '../passkeys/rpId';
import { isRecord } from '../state';
import { fillValues, itemMatches, type FrameDeps } from './frameContext';
import {
  frameKeys,
  freshEntries,
  hostOf,
  originOf,
  randomNonce,
  type Frame,
  type MenuEntry,
  type PasskeyRequestEntry,
  type SaveEntry,
} from './frameState';
import { badRequest, limits, pageCredentialIds, queryOf, usernameOf } from './limits';
import { exactLogin, saveDecision } from './offers';

export type FrameHandler = (message: Record<string, unknown>, frame: Frame) => Promise<unknown>;

const fallback = { fallback: true } as const;

export function pageHandlers(deps: FrameDeps): Record<string, FrameHandler> {
  const { options, now, fills, offers, deliver, openIfUnlocked } = deps;
  const store = options.session;
  /** Submissions under way, by tab, so that c.ready waits for their offer. */
  const submitting = new Map<number, Promise<unknown>>();

  const sameFrame = (entry: { tabId: number; frameId: number }, frame: Frame) =>
    entry.tabId === frame.tabId && entry.frameId === frame.frameId;

  async function menu({ query, signup, canGenerate }: Record<string, unknown>, frame: Frame) {
    const entry: MenuEntry = {
      tabId: frame.tabId,
      frameId: frame.frameId,
      url: frame.url,
      topUrl: frame.topUrl,
      at: now(),
      query: queryOf(query),
      signup: signup === true,
      canGenerate: canGenerate === true,
    };
    const menus = await freshEntries<MenuEntry>(store, 'menus', entry.at);
    for (const [nonce, earlier] of Object.entries(menus))
      if (sameFrame(earlier, frame)) delete menus[nonce];
    const nonce = randomNonce();
    menus[nonce] = entry;
    await store.set({ [frameKeys.menus]: menus });
    return { nonce };
  }

  async function queryHandler({ query }: Record<string, unknown>, frame: Frame) {
    if (typeof query !== 'string' || query.length > limits.query) throw badRequest();
    const menus = await freshEntries<MenuEntry>(store, 'menus', now());
    const found = Object.values(menus).find((entry) => sameFrame(entry, frame));
    if (!found) throw new ApiError(404, 'no_menu');
    found.query = query;
    await store.set({ [frameKeys.menus]: menus });
    return { ok: true };
  }

  async function offerFor(frame: Frame, username: string, password: string) {
    if (!(await offers.offerable(frame.url, username, password))) return { offer: null };
    const open = await openIfUnlocked();
    let kind: SaveEntry['kind'] = 'locked';
    let id: string | null = null;
    if (open) {
      const exact = exactLogin(open, frame.url, username, password);
      const host = hostOf(frame.url);
      if (exact && host !== '')
        await fills
          .rememberFill(open, host, (current) => ({
            id: exact.id,
            auto: current?.id === exact.id ? current.auto : true,
            t: 0,
          }))
          .catch(() => undefined);
      const decision = saveDecision(open, frame.url, username, password);
      if (!decision) return { offer: null };
      kind = decision.kind;
      id = decision.id;
    }
    const nonce = randomNonce();
    const saves = await freshEntries<SaveEntry>(store, 'saves', now());
    saves[String(frame.tabId)] = { kind, id, username, password, url: frame.url, nonce, at: now() };
    await store.set({ [frameKeys.saves]: saves });
    return { offer: kind, nonce };
  }

  function submitted({ username, password }: Record<string, unknown>, frame: Frame) {
    const user = usernameOf(username);
    if (typeof password !== 'string') throw badRequest();
    const work = offerFor(frame, user, password);
    const kept = work.catch(() => undefined);
    submitting.set(frame.tabId, kept);
    void kept.finally(() => {
      if (submitting.get(frame.tabId) === kept) submitting.delete(frame.tabId);
    });
    return work;
  }

  async function ready(_: Record<string, unknown>, frame: Frame) {
    await submitting.get(frame.tabId);
    const saves = await freshEntries<SaveEntry>(store, 'saves', now());
    const entry = saves[String(frame.tabId)];
    return entry ? { offer: entry.kind, nonce: entry.nonce } : { offer: null };
  }

  async function passkey({ kind, request }: Record<string, unknown>, frame: Frame) {
    if ((kind !== 'create' && kind !== 'get') || !isRecord(request)) return fallback;
    const challenge = request.challenge;
    if (typeof challenge !== 'string' || challenge === '' || challenge.length > limits.challenge)
      return fallback;
    const origin = originOf(frame.url);
    if (frame.frameId !== 0 || origin === '' || origin !== originOf(frame.topUrl)) return fallback;
    const asked =
      kind === 'create' ? (isRecord(request.rp) ? request.rp.id : undefined) : request.rpId;
    let rpId: string;
    try {
      rpId = resolveRpId(origin, asked).rpId;
    } catch (error) {
      if (error instanceof PasskeyError) return fallback;
      throw error;
    }
    const kept: Record<string, unknown> = { challenge };
    if (kind === 'create') {
      const user = isRecord(request.user) ? request.user : {};
      const algs = Array.isArray(request.pubKeyCredParams)
        ? request.pubKeyCredParams.map((param: unknown) =>
            isRecord(param) ? param.alg : undefined,
          )
        : [];
      if (
        typeof user.id !== 'string' ||
        user.id === '' ||
        user.id.length > limits.userId ||
        !algs.includes(-7)
      )
        return fallback;
      const name = typeof user.name === 'string' ? user.name.slice(0, limits.userName) : '';
      kept.user = { id: user.id, name };
      kept.exclude = pageCredentialIds(request.excludeCredentials);
    } else {
      kept.allow = pageCredentialIds(request.allowCredentials);
    }
    if (typeof request.userVerification === 'string')
      kept.userVerification = request.userVerification;
    const open = await openIfUnlocked();
    if (open) {
      if (kind === 'get' && storedPasskeys(open, rpId, kept.allow as string[]).length === 0)
        return fallback;
      if (kind === 'create' && isExcluded(open, rpId, kept.exclude as string[]))
        return { error: 'InvalidStateError' };
    }
    const at = now();
    const requests = await freshEntries<PasskeyRequestEntry>(store, 'passkeys', at);
    for (const [nonce, earlier] of Object.entries(requests))
      if (sameFrame(earlier, frame)) delete requests[nonce];
    const nonce = randomNonce();
    requests[nonce] = {
      tabId: frame.tabId,
      frameId: frame.frameId,
      origin,
      rpId,
      kind,
      request: kept,
      at,
    };
    await store.set({ [frameKeys.passkeys]: requests });
    return { nonce };
  }

  /** Fills the remembered login into the top frame of an https page. */
  async function autofill(_: Record<string, unknown>, frame: Frame) {
    const none = { filled: false, reason: 'none' };
    if (frame.frameId !== 0 || !frame.url.startsWith('https:')) return none;
    const open = await openIfUnlocked();
    if (!open) return none;
    const host = hostOf(frame.url);
    const choice = fills.choiceOf(open, host);
    if (!choice || choice.auto === false) return none;
    const item = open.client.item(choice.id);
    if (!item || item.error || !itemMatches(open, item, frame.url)) return none;
    const at = now();
    const { username, password } = fillValues(item, at);
    const answer = await deliver(frame.tabId, 0, {
      type: 'autofill',
      origin: originOf(frame.url),
      username,
      password,
      totp: '',
    });
    if (answer.filled !== true) return { filled: false, reason: answer.reason || 'no_field' };
    await audit(open, 'item.fill', item.id, 'password', at);
    return { filled: true };
  }

  /** Turns automatic filling off for the top page's host. */
  async function autofillOff(_: Record<string, unknown>, frame: Frame) {
    const host = hostOf(frame.url);
    if (frame.frameId !== 0 || host === '') throw new ApiError(403, 'not_allowed');
    const open = await deps.opened();
    await fills.rememberFill(open, host, (current) =>
      current ? { ...current, auto: false } : undefined,
    );
    return { ok: true };
  }

  return {
    'c.menu': menu,
    'c.query': queryHandler,
    'c.submitted': submitted,
    'c.ready': ready,
    'c.passkey': passkey,
    'c.autofill': autofill,
    'c.autofillOff': autofillOff,
  };
}
