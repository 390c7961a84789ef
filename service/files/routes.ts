import type { Auth } from '../auth/auth';
import { badRequest } from '../http/errors';
import { bytesField, idField, textField } from '../http/fields';
import type { Route } from '../http/router';
import { countField, idParam } from '../vaults/fields';
import { CHUNK_BYTES, CHUNK_OVERHEAD, type FileStore } from './fileStore';

/** A chunk number in a path. */
function chunkParam(value: string | undefined): number {
  if (value === undefined || !/^\d{1,6}$/.test(value)) throw badRequest();
  return Number(value);
}

/** Encrypted files, uploaded in chunks and committed, downloaded by chunk. */
export function fileRoutes({ auth, files }: { auth: Auth; files: FileStore }): Route[] {
  const caller = (request: Parameters<Auth['caller']>[0]) => auth.caller(request).accountId;
  return [
    {
      method: 'POST',
      pattern: '/api/folders/:id/files',
      handle(request) {
        const { body } = request;
        bytesField(body, 'header', 24);
        return files.create(caller(request), {
          id: idField(body, 'id'),
          folderId: idParam(request.params.id),
          wrappedFileKey: textField(body, 'wrappedFileKey'),
          header: textField(body, 'header'),
          keyVersion: countField(body, 'keyVersion', 1),
          size: countField(body, 'size', CHUNK_OVERHEAD),
          chunkCount: countField(body, 'chunkCount', 1),
        });
      },
    },
    {
      method: 'PUT',
      pattern: '/api/files/:id/chunks/:n',
      rawBodyLimit: CHUNK_BYTES + CHUNK_OVERHEAD,
      handle(request) {
        files.putChunk(
          caller(request),
          idParam(request.params.id),
          chunkParam(request.params.n),
          request.bytes,
        );
        return {};
      },
    },
    {
      method: 'POST',
      pattern: '/api/files/:id/commit',
      handle(request) {
        files.commit(caller(request), idParam(request.params.id));
        return {};
      },
    },
    {
      method: 'GET',
      pattern: '/api/files/:id',
      handle: (request) => files.describe(caller(request), idParam(request.params.id)),
    },
    {
      method: 'GET',
      pattern: '/api/files/:id/chunks/:n',
      handle: (request) =>
        files.chunk(caller(request), idParam(request.params.id), chunkParam(request.params.n)),
    },
    {
      method: 'DELETE',
      pattern: '/api/files/:id',
      handle(request) {
        files.remove(caller(request), idParam(request.params.id));
        return {};
      },
    },
  ];
}
