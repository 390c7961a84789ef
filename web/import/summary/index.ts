export { duplicateKeys } from './duplicateKeys';
export { folderLabel, importedFolderName, maxFolderLabel } from './folderLabel';
export { folderPathNames, type NamedFolder } from './folderPathNames';
export {
  importSummary,
  importSummaryInSlices,
  type ExistingItem,
  type ImportDuplicate,
  type ImportPreview,
} from './importSummary';
export {
  plannedItems,
  plannedItemsInSlices,
  type ImportPlan,
  type PlannedItem,
  type PlannedItemList,
} from './plannedItems';
