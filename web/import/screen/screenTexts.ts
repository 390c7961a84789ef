import type { ImportNote } from '../protocol';
import { skipReasonText, typePlural } from '../texts';

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export const items = (n: number): string => plural(n, 'item', 'items');

/** "3 items: 2 logins, 1 notes." — kinds in the order the file first has them. */
export function countLine(total: number, counts: Record<string, number>): string {
  const kinds = Object.entries(counts).map(([type, n]) => `${n} ${typePlural(type)}`);
  return `${items(total)}: ${kinds.length > 0 ? kinds.join(', ') : 'none'}.`;
}

/** While a read file is compared with the items already there. */
export const checkingLine = (n: number, of: number): string =>
  `Checking for duplicates: ${n.toLocaleString('en')} of ${of.toLocaleString('en')}…`;

export const leaveOutLabel = (n: number): string =>
  ` Leave out ${plural(n, 'duplicate', 'duplicates')} (the same site and username as an item you already have, or one earlier in the file)`;

export const cannotImportTitle = (n: number): string =>
  `${plural(n, 'entry', 'entries')} cannot be imported`;

/** One skipped or warned-about entry: its title and why. */
export const noteLine = (note: ImportNote): string =>
  `${note.title || '(untitled)'}: ${skipReasonText(note.reason)}`;

export interface DoneSummary {
  saved: number;
  folders: number;
  vault: string;
  skipped: number;
}

export function doneSentence({ saved, folders, vault, skipped }: DoneSummary): string {
  const inFolders = folders > 0 ? `, in ${plural(folders, 'new folder', 'new folders')}` : '';
  const left =
    skipped === 1
      ? ' 1 duplicate was left out.'
      : skipped > 1
        ? ` ${skipped} duplicates were left out.`
        : '';
  return `Imported ${items(saved)} into ${vault}${inFolders}.${left}`;
}

export const deleteExportAdvice =
  'Delete the export file now: it holds your passwords unencrypted, or protected only by its own password.';

/** Why an import stopped part-way, and that trying again is safe. */
export const partialFailure = (saved: number, planned: number, message: string): string =>
  `${saved} of ${planned} were saved before this went wrong: ${message} Importing the same file again marks the saved ones as duplicates.`;

export const noGpgFiles =
  'That folder has no .gpg files in it. Pick your password store folder (usually ~/.password-store).';
