import type { ImportedEntry, ImportedEntryList } from './protocol';

/**
 * The entries of a read export as the page keeps them: each part as the worker sent it, a
 * large file's as one JSON text, read back into entries a part at a time when they are
 * needed. Kept so, hundreds of thousands of entries are a few hundred texts for the page's
 * collector, not millions of objects; reading them goes in file order, so only the part
 * last read is kept read.
 */
export class EntryParts implements ImportedEntryList {
  private readonly parts: (string | readonly ImportedEntry[])[] = [];
  /** Where each part starts among the entries. */
  private readonly starts: number[] = [];
  private opened: { part: number; entries: readonly ImportedEntry[] } | null = null;
  length = 0;

  /** Adds a part: its entries, or their JSON text and how many they are. */
  add(part: string | readonly ImportedEntry[], count = (part as readonly unknown[]).length): void {
    if (count === 0) return;
    this.parts.push(part);
    this.starts.push(this.length);
    this.length += count;
  }

  at(index: number): ImportedEntry | undefined {
    if (!Number.isInteger(index) || index < 0 || index >= this.length) return undefined;
    const part = this.partOf(index);
    return this.entriesOf(part)[index - this.starts[part]!];
  }

  *[Symbol.iterator](): Iterator<ImportedEntry> {
    for (let index = 0; index < this.length; index++) yield this.at(index)!;
  }

  private partOf(index: number): number {
    const opened = this.opened?.part;
    if (opened !== undefined && index >= this.starts[opened]! && index < this.ends(opened)) {
      return opened;
    }
    let low = 0;
    let high = this.starts.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle]! <= index) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  private ends(part: number): number {
    return this.starts[part + 1] ?? this.length;
  }

  private entriesOf(part: number): readonly ImportedEntry[] {
    if (this.opened?.part === part) return this.opened.entries;
    const kept = this.parts[part]!;
    const entries = typeof kept === 'string' ? (JSON.parse(kept) as ImportedEntry[]) : kept;
    this.opened = { part, entries };
    return entries;
  }
}
