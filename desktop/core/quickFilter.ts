import { quickTypes, type CoreMessage } from '../messages';

/** What the quick window may ask: its five types pass whole, anything else is refused. */
export function quickFilter(message: unknown): CoreMessage {
  const type = (message as CoreMessage | null | undefined)?.type;
  return typeof type === 'string' && (quickTypes as readonly string[]).includes(type)
    ? (message as CoreMessage)
    : { type: 'not_for_quick' };
}
