import { asText } from '../readerKit/text';

/** The list that entries without a folder go into. */
export const importedFolderName = 'Imported';

/** Longest name of a list made by an import. */
export const maxFolderLabel = 120;

/** The name of the list an entry's folder path becomes. */
export function folderLabel(path: readonly unknown[]): string {
  const label = path
    .map((name) => asText(name).trim())
    .filter((name) => name !== '')
    .join(' / ');
  return (label || importedFolderName).slice(0, maxFolderLabel);
}
