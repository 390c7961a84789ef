import { act } from 'preact/test-utils';

// happy-dom has no drag handler properties, so Preact would listen under other event names.
for (const type of ['dragstart', 'dragend', 'dragover', 'dragleave', 'drop']) {
  if (!(`on${type}` in HTMLElement.prototype))
    Object.defineProperty(HTMLElement.prototype, `on${type}`, { value: null, writable: true });
}

/** A drag event carrying `data`, as the web view would hand it over. */
export function dragEvent(type: string, data: Record<string, string>): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  const store = { ...data };
  Object.defineProperty(event, 'dataTransfer', {
    value: {
      get types() {
        return Object.keys(store);
      },
      getData: (kind: string) => store[kind] ?? '',
      setData: (kind: string, value: string) => {
        store[kind] = value;
      },
      effectAllowed: 'all',
      dropEffect: 'none',
    },
  });
  return event;
}

/** Drags `source` (when given, to start a folder drag) and drops `data` on `target`. */
export async function dragAndDrop(
  target: Element,
  data: Record<string, string>,
  source?: Element,
): Promise<{ accepted: boolean }> {
  if (source) await act(() => void source.dispatchEvent(dragEvent('dragstart', data)));
  const over = dragEvent('dragover', data);
  await act(() => void target.dispatchEvent(over));
  await act(() => void target.dispatchEvent(dragEvent('drop', data)));
  if (source) await act(() => void source.dispatchEvent(dragEvent('dragend', data)));
  return { accepted: over.defaultPrevented };
}
