import type { ImportNote, ReadExport, SkipReason, WarningReason } from '../protocol';
import { duplicateKeys } from './duplicateKeys';
import { runInSlices, runSteps, stepSize, type SliceOptions, type Steps } from './inSlices';
import { KeyOrigins } from './keyOrigins';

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

/**
 * Where a key was first seen, as one number, so that the index of a large file's keys holds no
 * object per key: an entry of the file by its place, an item of the vaults by its place below
 * zero (-1 the first).
 */
type Origin = number;

const ofExisting = (place: number): Origin => -1 - place;

/**
 * The summary's work, `stepSize` entries (of the vaults', then of the file's) a step: each
 * step yields how many of all the entries are done.
 */
function* summarySteps(
  result: ReadExport,
  existing: readonly ExistingItem[],
): Steps<ImportPreview> {
  const known = new KeyOrigins<Origin>();
  const remember = (keys: string[], origin: Origin) => {
    for (const key of keys) known.remember(key, origin);
  };
  let done = 0;
  for (const item of existing) {
    if (!item.error) remember(duplicateKeys(item.value), ofExisting(done));
    if (++done % stepSize === 0) yield done;
  }
  const counts: Record<string, number> = {};
  const folders = new Set<string>();
  const duplicates: ImportDuplicate[] = [];
  const { items } = result;
  for (let index = 0; index < items.length; index++) {
    const { path, value } = items.at(index)!;
    counts[value.type] = (counts[value.type] ?? 0) + 1;
    path.forEach((_, depth) => folders.add(path.slice(0, depth + 1).join('/')));
    const keys = duplicateKeys(value, { normalised: true });
    for (const key of keys) {
      const origin = known.get(key);
      if (origin === undefined) continue;
      duplicates.push(
        origin < 0
          ? { index, existing: existing[ofExisting(origin)]!.id }
          : { index, imported: origin },
      );
      break;
    }
    remember(keys, index);
    if (++done % stepSize === 0) yield done;
  }
  return {
    total: items.length,
    counts,
    folders: [...folders].sort(),
    duplicates,
    skipped: result.skipped,
    warnings: result.warnings,
  };
}

/** What an import would bring: counts, folders, and which entries duplicate what is there. */
export function importSummary(
  result: ReadExport,
  existing: readonly ExistingItem[],
): ImportPreview {
  return runSteps(summarySteps(result, existing));
}

/** `importSummary` in short slices, so that a large file never keeps the page from answering. */
export function importSummaryInSlices(
  result: ReadExport,
  existing: readonly ExistingItem[],
  options?: SliceOptions,
): Promise<ImportPreview> {
  const of = existing.length + result.items.length;
  return runInSlices(summarySteps(result, existing), of, options);
}
