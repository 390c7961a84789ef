import type { ImportAnswer } from '../protocol';

/**
 * Entries per message: each message is taken in on the page in a task of its own. A part's
 * text is then some hundreds of kilobytes, which V8 keeps where its minor collections do not
 * copy it; much smaller ones are copied, each time, for as long as they are new.
 */
export const entriesPerPart = 1_000;

/**
 * The worker's answer as messages: a large result's entries go ahead in parts, each as one
 * JSON text with its count, so that no one message keeps the page busy while it is taken in
 * and the page can keep them as they came; the answer itself comes last. Each part is made
 * when it is asked for, so that one sent is not kept while the next is made.
 */
export function* answerMessages(
  answer: ImportAnswer,
  id?: number,
  perPart = entriesPerPart,
): Generator<object> {
  const tag = id === undefined ? {} : { id };
  if (!answer.ok || answer.result.items.length <= perPart) {
    yield { ...answer, ...tag };
    return;
  }
  const { items } = answer.result;
  for (let start = 0; start < items.length; start += perPart) {
    const part = items.slice(start, start + perPart);
    yield { ...tag, part: JSON.stringify(part), count: part.length };
  }
  yield { ...tag, ok: true, result: { ...answer.result, items: [] } };
}
