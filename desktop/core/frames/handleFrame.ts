// The entry for messages from page frames and from the core's panels.
import type { CoreReply } from '../../messages';
import { credentialHandlers } from './credentialHandlers';
import type { CoreDeps } from '../context';
import type { Handler } from '../types';
import { appHandlers } from './appHandlers';
import { frameDeps } from './frameContext';
import type { Frame } from './frameState';
import { pageHandlers, type FrameHandler } from './pageHandlers';
import { panelHandlers } from './panelHandlers';

export type { Frame } from './frameState';

const badRequest: CoreReply = { ok: false, error: { status: 400, code: 'bad_request' } };

/**
 * The page-frame tables and the app and credential handlers of the message
 * table; `replyOf` maps what a handler threw as `handle` does.
 */
export function createFrames(
  deps: CoreDeps,
  handler: (type: string) => Handler | undefined,
  replyOf: (error: unknown) => CoreReply,
) {
  const shared = frameDeps(deps, handler);
  const pages = pageHandlers(shared);
  const panels = panelHandlers(shared);

  async function handleFrame(message: unknown, frame: Frame): Promise<CoreReply> {
    const type = (message as { type?: unknown } | null | undefined)?.type;
    if (typeof frame !== 'object' || frame === null) return badRequest;
    const table: Record<string, FrameHandler> = frame.page === true ? pages : panels;
    if (
      typeof type !== 'string' ||
      !Object.hasOwn(table, type) ||
      !Number.isInteger(frame.tabId) ||
      !Number.isInteger(frame.frameId)
    )
      return badRequest;
    const descriptor: Frame = {
      page: frame.page === true,
      tabId: frame.tabId,
      frameId: frame.frameId,
      url: typeof frame.url === 'string' ? frame.url : '',
      topUrl: typeof frame.topUrl === 'string' ? frame.topUrl : '',
    };
    try {
      return {
        ok: true,
        value: await table[type]!(message as Record<string, unknown>, descriptor),
      };
    } catch (error) {
      return replyOf(error);
    }
  }

  return {
    handleFrame,
    handlers: { ...appHandlers(shared), ...credentialHandlers(shared) },
  };
}
