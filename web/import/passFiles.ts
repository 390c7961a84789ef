import type { PassFile } from './protocol';

/** A chosen file as the folder picker gives it. */
export interface SelectedFile {
  name: string;
  webkitRelativePath?: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/** A file's path inside the chosen folder: the picker's relative path without the folder's own name. */
function pathInFolder(file: SelectedFile): string {
  const relative = file.webkitRelativePath ?? '';
  if (!relative) return file.name;
  const slash = relative.indexOf('/');
  return slash < 0 ? relative : relative.slice(slash + 1);
}

const isEntry = (path: string) =>
  path.toLowerCase().endsWith('.gpg') && !path.split('/').some((name) => name.startsWith('.'));

/** The entries of a pass folder selection: ".gpg" files outside dot-folders, read whole. */
export async function passFiles(selected: Iterable<SelectedFile>): Promise<PassFile[]> {
  const entries = [...selected]
    .map((file) => ({ file, path: pathInFolder(file) }))
    .filter(({ path }) => isEntry(path));
  return Promise.all(
    entries.map(async ({ file, path }) => ({
      path,
      bytes: new Uint8Array(await file.arrayBuffer()),
    })),
  );
}
