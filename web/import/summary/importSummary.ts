import type { ImportNote, ImportResult, SkipReason, WarningReason } from '../protocol';
import { duplicateKeys } from './duplicateKeys';

/** An entry of the file that is already there: in the vaults, or earlier in the same file. */
export type ImportDuplicate = { index: number } & ({ existing: string } | { imported: number });

export interface ImportPreview {
  total: number;
  /** Item type → number of entries, in the order first seen. */
  counts: Record<string, number>;
  /** Every folder path prefix of the entries, joined with "/", sorted. */
  folders: string[];
  duplicates: ImportDuplicate[];
  skipped: ImportNote<SkipReason>[];
  warnings: ImportNote<WarningReason>[];
}

/** The part of a decrypted item the duplicate search reads. */
export interface ExistingItem {
  id: string;
  value: unknown;
  error?: string;
}

type Origin = { existing: string } | { imported: number };

/** What an import would bring: counts, folders, and which entries duplicate what is there. */
export function importSummary(
  result: ImportResult,
  existing: readonly ExistingItem[],
): ImportPreview {
  const known = new Map<string, Origin>();
  const remember = (keys: string[], origin: Origin) => {
    for (const key of keys) if (!known.has(key)) known.set(key, origin);
  };
  for (const item of existing) {
    if (!item.error) remember(duplicateKeys(item.value), { existing: item.id });
  }
  const counts: Record<string, number> = {};
  const folders = new Set<string>();
  const duplicates: ImportDuplicate[] = [];
  result.items.forEach(({ path, value }, index) => {
    counts[value.type] = (counts[value.type] ?? 0) + 1;
    path.forEach((_, depth) => folders.add(path.slice(0, depth + 1).join('/')));
    const keys = duplicateKeys(value);
    const first = keys.find((key) => known.has(key));
    if (first !== undefined) duplicates.push({ index, ...known.get(first)! });
    remember(keys, { imported: index });
  });
  return {
    total: result.items.length,
    counts,
    folders: [...folders].sort(),
    duplicates,
    skipped: result.skipped,
    warnings: result.warnings,
  };
}
