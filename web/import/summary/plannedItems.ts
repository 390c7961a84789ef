import type { ItemValueV2 } from '../../core/items';
import type { ImportedEntryList, ReadExport } from '../protocol';
import { folderLabel } from './folderLabel';
import type { ImportPreview } from './importSummary';
import { runInSlices, runSteps, stepSize, type SliceOptions, type Steps } from './inSlices';

export interface PlannedItem {
  folderName: string;
  value: ItemValueV2;
}

/** Items to write, in order, taken one at a time as they are written. */
export interface PlannedItemList extends Iterable<PlannedItem> {
  readonly length: number;
}

export interface ImportPlan {
  items: PlannedItemList;
  skippedDuplicates: number;
}

interface PlanChoice {
  skipDuplicates?: boolean;
}

/**
 * The entries to write, by their places among the file's entries: each is read back, with the
 * list it goes to, only when its turn comes, so that a large file's plan holds no copy of them.
 */
class PlannedEntries implements PlannedItemList {
  constructor(
    private readonly entries: ImportedEntryList,
    private readonly places: readonly number[],
  ) {}

  get length(): number {
    return this.places.length;
  }

  *[Symbol.iterator](): Iterator<PlannedItem> {
    for (const place of this.places) {
      const { path, value } = this.entries.at(place)!;
      yield { folderName: folderLabel(path), value };
    }
  }
}

/** The plan's work, `stepSize` entries a step: each step yields how many entries are done. */
function* planSteps(
  { items }: Pick<ReadExport, 'items'>,
  { duplicates }: Pick<ImportPreview, 'duplicates'>,
  { skipDuplicates = true }: PlanChoice,
): Steps<ImportPlan> {
  // The duplicates come in file order, each entry at most once.
  const left = skipDuplicates ? duplicates : [];
  const places: number[] = [];
  let next = 0;
  for (let index = 0; index < items.length; index++) {
    if (left[next]?.index === index) next += 1;
    else places.push(index);
    if ((index + 1) % stepSize === 0) yield index + 1;
  }
  return { items: new PlannedEntries(items, places), skippedDuplicates: left.length };
}

/** The entries to write, in file order, each with the list it goes to. */
export function plannedItems(
  result: Pick<ReadExport, 'items'>,
  preview: Pick<ImportPreview, 'duplicates'>,
  choice: PlanChoice = {},
): ImportPlan {
  return runSteps(planSteps(result, preview, choice));
}

/** `plannedItems` in short slices, so that a large file never keeps the page from answering. */
export function plannedItemsInSlices(
  result: Pick<ReadExport, 'items'>,
  preview: Pick<ImportPreview, 'duplicates'>,
  choice: PlanChoice = {},
  options?: SliceOptions,
): Promise<ImportPlan> {
  return runInSlices(planSteps(result, preview, choice), result.items.length, options);
}
