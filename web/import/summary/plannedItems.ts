import type { ItemValueV2 } from '../../core/items';
import type { ImportResult } from '../protocol';
import { folderLabel } from './folderLabel';
import type { ImportPreview } from './importSummary';

export interface PlannedItem {
  folderName: string;
  value: ItemValueV2;
}

export interface ImportPlan {
  items: PlannedItem[];
  skippedDuplicates: number;
}

/** The entries to write, in file order, each with the list it goes to. */
export function plannedItems(
  result: ImportResult,
  preview: Pick<ImportPreview, 'duplicates'>,
  { skipDuplicates = true }: { skipDuplicates?: boolean } = {},
): ImportPlan {
  const left = new Set(skipDuplicates ? preview.duplicates.map((entry) => entry.index) : []);
  return {
    items: result.items
      .filter((_, index) => !left.has(index))
      .map(({ path, value }) => ({ folderName: folderLabel(path), value })),
    skippedDuplicates: left.size,
  };
}
