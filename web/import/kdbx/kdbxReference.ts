import type { ImportResult } from '../protocol';
import { kdbxEntry } from './kdbxEntry';
import { kdbxweb } from './kdbxweb';
import { withXmlParser } from './xmlParser';

type Kdbx = InstanceType<typeof kdbxweb.Kdbx>;
type KdbxGroup = InstanceType<typeof kdbxweb.KdbxGroup>;

/**
 * For tests: a database read the long way, through the library's whole document, walked as
 * the import walks it. The streaming reader must give exactly this.
 */
export async function kdbxByDocument(
  bytes: Uint8Array,
  credentials: { password?: string; keyFile?: Uint8Array },
): Promise<ImportResult> {
  const password = credentials.password
    ? kdbxweb.ProtectedValue.fromString(credentials.password)
    : null;
  const db: Kdbx = await withXmlParser(() =>
    kdbxweb.Kdbx.load(
      bytes.slice().buffer,
      new kdbxweb.Credentials(password, credentials.keyFile?.slice()),
    ),
  );
  const result: ImportResult = { format: 'kdbx', items: [], skipped: [], warnings: [] };
  const bin = db.meta.recycleBinEnabled ? db.meta.recycleBinUuid : undefined;
  const visit = (group: KdbxGroup, path: string[], inBin: boolean) => {
    const deleted = inBin || (bin !== undefined && group.uuid.equals(bin));
    for (const entry of group.entries) {
      if (deleted) {
        const title = entry.fields.get('Title');
        result.skipped.push({
          title: typeof title === 'string' ? title : (title?.getText() ?? ''),
          reason: 'deleted',
        });
      } else {
        result.items.push(kdbxEntry(entry, path, result.warnings, entry.binaries.size > 0));
      }
    }
    for (const child of group.groups) visit(child, [...path, child.name ?? ''], deleted);
  };
  if (db.groups[0]) visit(db.groups[0], [], false);
  return result;
}
