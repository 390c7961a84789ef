import { messages } from './messages';

/** The part of the application context that the messages use. */
export interface ErrorContext {
  /** Called when the service session has run out. */
  expired(): void;
}

export const EXPIRED_SENTENCE =
  'You were signed out after a period of inactivity. Please sign in again.';
export const FALLBACK_SENTENCE = 'Something went wrong. Please try again.';

const member = (failure: unknown, name: string): unknown =>
  typeof failure === 'object' && failure !== null
    ? (failure as Record<string, unknown>)[name]
    : undefined;

function uncertifiedSentence(failure: unknown): string {
  const emails = member(member(failure, 'extra'), 'emails');
  const list = Array.isArray(emails) ? emails.join(', ') : '';
  return `Not everyone in this group has been checked by your organisation yet: ${list}. An admin can certify them on the Business page; then try again.`;
}

/** One sentence for the user for any failure; a signed-out session is also reported to the context. */
export function errorMessage(failure: unknown, context?: ErrorContext): string {
  const code = member(failure, 'code');
  if (member(failure, 'status') === 401 && code === 'not_signed_in') {
    context?.expired();
    return EXPIRED_SENTENCE;
  }
  if (typeof code !== 'string') return FALLBACK_SENTENCE;
  if (code === 'uncertified') return uncertifiedSentence(failure);
  const sentence = messages.get(code);
  if (typeof sentence === 'string') return sentence;
  const message = member(failure, 'message');
  return sentence?.(typeof message === 'string' ? message : '') ?? FALLBACK_SENTENCE;
}
