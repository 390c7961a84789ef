import type { SavedItem } from '../../core/operations';
import { fileKind, formatSize, isPlayable } from '../attachments/classify';
import type { Attachment } from '../attachments/previews';

/** What the document view needs of a folder. */
export interface DocFolder {
  id: string;
  vaultId: string;
  name: string;
  kind: string;
  parentId: string | null;
  keep?: number;
}

export type DocEntry<F extends DocFolder> =
  { kind: 'folder'; key: string; folder: F } | { kind: 'document'; key: string; item: SavedItem };

const plainOrder = new Intl.Collator();

export const isDocument = (item: SavedItem): boolean => item.value.type === 'document';

/** The subfolders of kind "folder" by name, then the documents by title. */
export function documentEntries<F extends DocFolder>(
  folder: { id: string },
  folders: readonly F[],
  items: readonly SavedItem[],
): DocEntry<F>[] {
  const subfolders = folders
    .filter((one) => one.kind === 'folder' && one.parentId === folder.id && one.id !== folder.id)
    .sort((a, b) => plainOrder.compare(a.name, b.name))
    .map((one) => ({ kind: 'folder' as const, key: `folder:${one.id}`, folder: one }));
  const documents = items
    .filter(isDocument)
    .sort((a, b) => plainOrder.compare(a.value.title ?? '', b.value.title ?? ''))
    .map((item) => ({ kind: 'document' as const, key: item.id, item }));
  return [...subfolders, ...documents];
}

export const currentFile = (item: SavedItem): Attachment | undefined =>
  item.value.attachments[0] as Attachment | undefined;

export const documentTitle = (item: SavedItem): string => item.value.title || '(untitled)';

export const documentMeta = (item: SavedItem): string => {
  const file = currentFile(item);
  return file ? formatSize(file.size) : 'No file';
};

/** The kind of icon: by the current file's name and type, or by the title without a file. */
export const documentKind = (item: SavedItem): string => {
  const file = currentFile(item);
  return (file ? fileKind(file.name, file.type) : fileKind(item.value.title ?? '')).kind;
};

export const canPlay = (item: SavedItem): boolean => {
  const file = currentFile(item);
  return !!file && isPlayable(file);
};

export const keepsText = (keep: number): string =>
  `Keeps ${keep} ${keep === 1 ? 'version' : 'versions'}`;

export const keepChoices = Array.from({ length: 10 }, (_, index) => index + 1);

export const keepLabel = (keep: number): string => (keep === 1 ? '1 (only the latest)' : `${keep}`);

export const lowerKeepQuestion = (keep: number): string =>
  `Keeping ${keep} will delete older versions of every file in this folder now. Continue?`;

/** A version's save time in local date and time, or "Earlier" without one. */
export function versionTime(savedAt: string | undefined): string {
  if (!savedAt) return 'Earlier';
  const at = new Date(savedAt);
  return Number.isNaN(at.getTime()) ? 'Earlier' : at.toLocaleString();
}
