/** Lets the page run its other work: a message, unlike a timer, is not held back. */
export function yieldToPage(): Promise<void> {
  if (typeof MessageChannel === 'undefined') return new Promise((done) => setTimeout(done, 0));
  return new Promise((done) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      done();
    };
    channel.port2.postMessage(null);
  });
}

/** How long work on many records runs before the page gets a turn. */
export const SLICE_MS = 40;

/**
 * Maps every entry without waiting between them, except that the page gets a
 * turn whenever a slice of the work has taken `SLICE_MS`; the results come in
 * the entries' order.
 */
export async function mapInSlices<T, R>(
  entries: readonly T[],
  each: (entry: T) => R,
): Promise<R[]> {
  const results: R[] = [];
  let sliceStart = performance.now();
  for (let index = 0; index < entries.length; index++) {
    results.push(each(entries[index]!));
    if ((index & 127) === 127 && performance.now() - sliceStart >= SLICE_MS) {
      await yieldToPage();
      sliceStart = performance.now();
    }
  }
  return results;
}
