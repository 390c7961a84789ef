import type { ImportAnswer } from '../protocol';

/** Entries per message: each message is taken in on the page in a task of its own. */
export const entriesPerPart = 1_000;

/**
 * The worker's answer as messages: a large result's entries go ahead in parts, so that no
 * one message keeps the page busy while it is taken in; the answer itself comes last.
 */
export function answerMessages(answer: ImportAnswer, id?: number): object[] {
  const tag = id === undefined ? {} : { id };
  if (!answer.ok || answer.result.items.length <= entriesPerPart) return [{ ...answer, ...tag }];
  const { items } = answer.result;
  const messages: object[] = [];
  for (let start = 0; start < items.length; start += entriesPerPart) {
    messages.push({ ...tag, part: items.slice(start, start + entriesPerPart) });
  }
  messages.push({ ...tag, ok: true, result: { ...answer.result, items: [] } });
  return messages;
}
