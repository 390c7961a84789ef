/** The tab's own storage of the parts entered for a request; parts never leave the browser. */
export type PartStore = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

const keyOf = (code: string) => `tessalock.parts.${code.trim().toUpperCase().replaceAll('-', '')}`;

/** The parts entered in this tab for the request; an unreadable entry is none. */
export function storedParts(store: PartStore, code: string): string[] {
  try {
    const value: unknown = JSON.parse(store.getItem(keyOf(code)) ?? '[]');
    return Array.isArray(value) ? value.filter((part) => typeof part === 'string') : [];
  } catch {
    return [];
  }
}

export function storePart(store: PartStore, code: string, part: string): void {
  const text = part.trim();
  const parts = storedParts(store, code);
  if (text === '' || parts.includes(text)) return;
  store.setItem(keyOf(code), JSON.stringify([...parts, text]));
}

export function forgetParts(store: PartStore, code: string): void {
  store.removeItem(keyOf(code));
}
