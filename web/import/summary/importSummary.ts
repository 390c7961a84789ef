import { yieldToPage } from '../../core/slices';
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

/** Entries between two looks at the clock. */
const stepSize = 32;

/**
 * The summary's work, `stepSize` entries (of the vaults', then of the file's) a step: each
 * step yields how many of all the entries are done.
 */
function* summarySteps(
  result: ImportResult,
  existing: readonly ExistingItem[],
): Generator<number, ImportPreview> {
  const known = new Map<string, Origin>();
  const remember = (keys: string[], origin: Origin) => {
    for (const key of keys) if (!known.has(key)) known.set(key, origin);
  };
  let done = 0;
  for (const item of existing) {
    if (!item.error) remember(duplicateKeys(item.value), { existing: item.id });
    if (++done % stepSize === 0) yield done;
  }
  const counts: Record<string, number> = {};
  const folders = new Set<string>();
  const duplicates: ImportDuplicate[] = [];
  for (const [index, { path, value }] of result.items.entries()) {
    counts[value.type] = (counts[value.type] ?? 0) + 1;
    path.forEach((_, depth) => folders.add(path.slice(0, depth + 1).join('/')));
    const keys = duplicateKeys(value, { normalised: true });
    const first = keys.find((key) => known.has(key));
    if (first !== undefined) duplicates.push({ index, ...known.get(first)! });
    remember(keys, { imported: index });
    if (++done % stepSize === 0) yield done;
  }
  return {
    total: result.items.length,
    counts,
    folders: [...folders].sort(),
    duplicates,
    skipped: result.skipped,
    warnings: result.warnings,
  };
}

/** What an import would bring: counts, folders, and which entries duplicate what is there. */
export function importSummary(
  result: ImportResult,
  existing: readonly ExistingItem[],
): ImportPreview {
  const steps = summarySteps(result, existing);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

export interface SliceOptions {
  /** Told how many of how many entries are done, between slices. */
  onProgress?: (done: number, of: number) => void;
  /** How long one slice may keep the page. */
  sliceMs?: number;
  /** Lets the page do its other work; the next slice starts after it. */
  pause?: () => Promise<void>;
}

/** `importSummary` in short slices, so that a large file never keeps the page from answering. */
export async function importSummaryInSlices(
  result: ImportResult,
  existing: readonly ExistingItem[],
  { onProgress, sliceMs = 8, pause = yieldToPage }: SliceOptions = {},
): Promise<ImportPreview> {
  const of = existing.length + result.items.length;
  const steps = summarySteps(result, existing);
  let deadline = performance.now() + sliceMs;
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (performance.now() >= deadline) {
      onProgress?.(step.value, of);
      await pause();
      deadline = performance.now() + sliceMs;
    }
  }
}
