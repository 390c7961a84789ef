import type { ImportAnswer } from '../protocol';

/** Entries per message: each message is taken in on the page in a task of its own. */
export const entriesPerPart = 1_000;

/**
 * The worker's answer as messages: a large result's entries go ahead in parts, each as one
 * JSON text with its count, so that no one message keeps the page busy while it is taken in
 * and the page can keep them as they came; the answer itself comes last.
 */
export function answerMessages(
  answer: ImportAnswer,
  id?: number,
  perPart = entriesPerPart,
): object[] {
  const tag = id === undefined ? {} : { id };
  if (!answer.ok || answer.result.items.length <= perPart) return [{ ...answer, ...tag }];
  const { items } = answer.result;
  const messages: object[] = [];
  for (let start = 0; start < items.length; start += perPart) {
    const part = items.slice(start, start + perPart);
    messages.push({ ...tag, part: JSON.stringify(part), count: part.length });
  }
  messages.push({ ...tag, ok: true, result: { ...answer.result, items: [] } });
  return messages;
}
