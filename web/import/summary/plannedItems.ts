import type { ItemValueV2 } from '../../core/items';
import type { ImportResult } from '../protocol';
import { folderLabel } from './folderLabel';
import type { ImportPreview } from './importSummary';
import { runInSlices, runSteps, stepSize, type SliceOptions, type Steps } from './inSlices';

export interface PlannedItem {
  folderName: string;
  value: ItemValueV2;
}

export interface ImportPlan {
  items: PlannedItem[];
  skippedDuplicates: number;
}

interface PlanChoice {
  skipDuplicates?: boolean;
}

/** The plan's work, `stepSize` entries a step: each step yields how many entries are done. */
function* planSteps(
  { items }: ImportResult,
  { duplicates }: Pick<ImportPreview, 'duplicates'>,
  { skipDuplicates = true }: PlanChoice,
): Steps<ImportPlan> {
  // The duplicates come in file order, each entry at most once.
  const left = skipDuplicates ? duplicates : [];
  const planned: PlannedItem[] = [];
  let next = 0;
  for (let index = 0; index < items.length; index++) {
    if (left[next]?.index === index) next += 1;
    else planned.push({ folderName: folderLabel(items[index]!.path), value: items[index]!.value });
    if ((index + 1) % stepSize === 0) yield index + 1;
  }
  return { items: planned, skippedDuplicates: left.length };
}

/** The entries to write, in file order, each with the list it goes to. */
export function plannedItems(
  result: ImportResult,
  preview: Pick<ImportPreview, 'duplicates'>,
  choice: PlanChoice = {},
): ImportPlan {
  return runSteps(planSteps(result, preview, choice));
}

/** `plannedItems` in short slices, so that a large file never keeps the page from answering. */
export function plannedItemsInSlices(
  result: ImportResult,
  preview: Pick<ImportPreview, 'duplicates'>,
  choice: PlanChoice = {},
  options?: SliceOptions,
): Promise<ImportPlan> {
  return runInSlices(planSteps(result, preview, choice), result.items.length, options);
}
