import { validKeep } from '../crypto';
import type { Attachment, FileVersion, ItemValue } from '../items';

/** How many files of a document a folder keeps: its `keep` when valid, else 3. */
export const keepOf = (folder: { keep?: unknown }): number =>
  validKeep(folder.keep) ? folder.keep : 3;

/** The versions a document keeps (the current file counts as one of `keep`) and the file ids beyond them. */
export function splitVersions(
  list: readonly FileVersion[],
  keep: number,
): { kept: FileVersion[]; evict: string[] } {
  const room = Math.max(0, keep - 1);
  return { kept: list.slice(0, room), evict: list.slice(room).map((entry) => entry.fileId) };
}

export interface VersionChange {
  value: ItemValue;
  evict: string[];
}

const withVersions = (
  value: ItemValue,
  attachments: Attachment[],
  versions: FileVersion[],
): ItemValue => {
  const { versions: _old, ...rest } = value;
  return { ...rest, attachments, ...(versions.length ? { versions } : {}) } as ItemValue;
};

const asVersion = (file: Attachment, now: Date): FileVersion => ({
  ...file,
  savedAt: now.toISOString(),
});

export function withNewVersion(
  value: ItemValue,
  current: Attachment,
  keep: number,
  now: Date,
): VersionChange {
  const [old, ...others] = value.attachments;
  const list = [...(old ? [asVersion(old, now)] : []), ...(value.versions ?? [])];
  const { kept, evict } = splitVersions(list, keep);
  return { value: withVersions(value, [current, ...others], kept), evict };
}

export function withRestoredVersion(
  value: ItemValue,
  fileId: string,
  keep: number,
  now: Date,
): VersionChange {
  const [current, ...others] = value.attachments;
  const restored = value.versions?.find((entry) => entry.fileId === fileId);
  if (!current || !restored) return { value, evict: [] };
  const list = [asVersion(current, now), ...value.versions!.filter((entry) => entry !== restored)];
  const { kept, evict } = splitVersions(list, keep);
  const { savedAt: _savedAt, ...file } = restored;
  return { value: withVersions(value, [file, ...others], kept), evict };
}

export function withoutVersion(value: ItemValue, fileId: string): VersionChange {
  const versions = value.versions ?? [];
  const left = versions.filter((entry) => entry.fileId !== fileId);
  return {
    value: withVersions(value, value.attachments, left),
    evict: left.length < versions.length ? [fileId] : [],
  };
}

export function trimVersions(value: ItemValue, keep: number): VersionChange {
  const { kept, evict } = splitVersions(value.versions ?? [], keep);
  return { value: withVersions(value, value.attachments, kept), evict };
}

/** Every file an item refers to: its attachments, then its versions. */
export const itemFileIds = (value: ItemValue): string[] =>
  [...value.attachments, ...(value.versions ?? [])].map((entry) => entry.fileId);
