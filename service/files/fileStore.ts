import type { ServiceContext } from '../context';
import { HttpError, badRequest, notFound } from '../http/errors';
import { createAccess, type FolderRow } from '../vaults/access';
import type { Clock } from '../vaults/clock';
import { readOnly, staleKey } from '../vaults/vaultStore';

/** Plain bytes of one chunk at most; each encrypted chunk adds `CHUNK_OVERHEAD`. */
export const CHUNK_BYTES = 4 * 1024 * 1024;
export const CHUNK_OVERHEAD = 17;

export interface NewFile {
  id: string;
  folderId: string;
  wrappedFileKey: string;
  header: string;
  keyVersion: number;
  size: number;
  chunkCount: number;
}

interface FileRow {
  id: string;
  folder_id: string;
  wrapped_file_key: string;
  header: string;
  key_version: number;
  size: number;
  chunk_count: number;
  committed: number;
}

/** The encrypted size of `chunkCount` chunks holds between the plain bytes of all but the last chunk and all of them. */
function sizeFits(size: number, chunkCount: number): boolean {
  const plain = size - CHUNK_OVERHEAD * chunkCount;
  return (
    plain >= 0 &&
    plain <= chunkCount * CHUNK_BYTES &&
    (chunkCount === 1 || plain > (chunkCount - 1) * CHUNK_BYTES)
  );
}

/**
 * Encrypted files: created, filled chunk by chunk, then committed. A file is
 * seen (in sync, by GET) only once committed; until then only its chunks may be
 * written or the whole file deleted.
 */
export function createFileStore({ db }: ServiceContext, clock: Clock) {
  const access = createAccess(db);
  const statements = {
    file: db.prepare<[string], FileRow>('SELECT * FROM files WHERE id = ?'),
    insert: db.prepare(
      `INSERT INTO files (id, folder_id, wrapped_file_key, header, key_version, size, chunk_count, committed, seq)
       VALUES (@id, @folderId, @wrappedFileKey, @header, @keyVersion, @size, @chunkCount, 0, @seq) ON CONFLICT (id) DO NOTHING`,
    ),
    putChunk: db.prepare('INSERT OR REPLACE INTO file_chunks (file_id, n, bytes) VALUES (?, ?, ?)'),
    chunk: db.prepare<[string, number], { bytes: Buffer }>(
      'SELECT bytes FROM file_chunks WHERE file_id = ? AND n = ?',
    ),
    stored: db.prepare<[string], { count: number; total: number | null }>(
      'SELECT COUNT(*) AS count, SUM(LENGTH(bytes)) AS total FROM file_chunks WHERE file_id = ?',
    ),
    commit: db.prepare('UPDATE files SET committed = 1, seq = ? WHERE id = ?'),
    remove: db.prepare('DELETE FROM files WHERE id = ?'),
    tombstone: db.prepare(
      'INSERT INTO tombstones (seq, account_id, kind, record_id) VALUES (?, ?, ?, ?)',
    ),
  };

  /** The file and its folder when the caller sees it; 404 otherwise, and for an uncommitted file unless `uncommitted`. */
  const visible = (
    accountId: string,
    fileId: string,
    uncommitted = false,
  ): { file: FileRow; folder: FolderRow; access: string } => {
    const file = statements.file.get(fileId);
    if (!file || (!file.committed && !uncommitted)) throw notFound();
    const found = access.folder(accountId, file.folder_id);
    if (!found) throw notFound();
    return { file, ...found };
  };
  const writable = (accountId: string, fileId: string, uncommitted = false) => {
    const found = visible(accountId, fileId, uncommitted);
    if (found.access !== 'write') throw readOnly();
    return found;
  };
  /** A file still being uploaded; a committed one is never written again. */
  const open = (accountId: string, fileId: string): FileRow => {
    const { file } = writable(accountId, fileId, true);
    if (file.committed) throw new HttpError(409, 'file_committed');
    return file;
  };

  return {
    create: db.transaction((accountId: string, file: NewFile) => {
      const found = access.folder(accountId, file.folderId);
      if (!found) throw notFound();
      if (found.access !== 'write') throw readOnly();
      if (file.keyVersion !== found.folder.key_version) throw staleKey();
      if (!sizeFits(file.size, file.chunkCount)) throw badRequest();
      const added = statements.insert.run({ ...file, seq: clock.tick() }).changes === 1;
      if (!added) throw new HttpError(409, 'file_exists');
      return { id: file.id };
    }),
    putChunk(accountId: string, fileId: string, n: number, bytes: Buffer) {
      const file = open(accountId, fileId);
      if (
        n >= file.chunk_count ||
        bytes.length < CHUNK_OVERHEAD ||
        bytes.length > CHUNK_BYTES + CHUNK_OVERHEAD
      )
        throw badRequest();
      statements.putChunk.run(fileId, n, bytes);
    },
    /** Makes the file visible once every chunk is there and they add up to its size. */
    commit: db.transaction((accountId: string, fileId: string) => {
      const file = open(accountId, fileId);
      const { count, total } = statements.stored.get(fileId)!;
      if (count !== file.chunk_count || total !== file.size)
        throw new HttpError(409, 'incomplete_file');
      statements.commit.run(clock.tick(), fileId);
    }),
    describe(accountId: string, fileId: string) {
      const { file } = visible(accountId, fileId);
      return {
        id: file.id,
        folderId: file.folder_id,
        wrappedFileKey: file.wrapped_file_key,
        header: file.header,
        keyVersion: file.key_version,
        size: file.size,
        chunkCount: file.chunk_count,
      };
    },
    chunk(accountId: string, fileId: string, n: number): Buffer {
      visible(accountId, fileId);
      const row = statements.chunk.get(fileId, n);
      if (!row) throw notFound();
      return row.bytes;
    },
    /** Deletes a file, committed or not; who saw a committed one is told it is gone. */
    remove: db.transaction((accountId: string, fileId: string) => {
      const { file, folder } = writable(accountId, fileId, true);
      if (file.committed) {
        const { members, grantees } = access.audience(folder);
        for (const id of new Set([...members, ...grantees]))
          statements.tombstone.run(clock.tick(), id, 'file', fileId);
      }
      statements.remove.run(fileId);
    }),
  };
}

export type FileStore = ReturnType<typeof createFileStore>;
