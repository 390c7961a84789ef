import type { ServiceClient } from '../api';
import {
  b64uDecode,
  b64uEncode,
  chunkSize,
  cryptoError,
  fileDecryptor,
  fileEncryptor,
  newFileKey,
  unwrapKey,
} from '../crypto';
import { newId, type FileData, type OpsFolder, type UploadOptions } from './types';

/** Bytes each encrypted chunk adds to its plain bytes. */
export const chunkOverhead = 17;

/** Plain size divided by the chunk size, rounded up, at least 1. */
export const chunkCountOf = (size: number): number => Math.max(1, Math.ceil(size / chunkSize));

interface Readable {
  size: number;
  read(start: number, end: number): Promise<Uint8Array>;
}

function readable(data: FileData): Readable {
  if (data instanceof Uint8Array)
    return { size: data.length, read: async (start, end) => data.subarray(start, end) };
  const blob = data instanceof Blob ? data : new Blob([data]);
  return {
    size: blob.size,
    read: async (start, end) => new Uint8Array(await blob.slice(start, end).arrayBuffer()),
  };
}

/**
 * Encrypts and sends a file chunk by chunk, then commits it. A file that was
 * created and not committed is deleted again before the failure is raised.
 */
export async function uploadFile(
  http: ServiceClient,
  folder: OpsFolder,
  data: FileData,
  { onProgress }: UploadOptions = {},
) {
  const source = readable(data);
  const fileId = newId();
  const { fileKey, wrappedFileKey } = await newFileKey(folder.key);
  const encryptor = await fileEncryptor(fileKey);
  const chunkCount = chunkCountOf(source.size);
  await http.post(`/api/folders/${folder.id}/files`, {
    id: fileId,
    wrappedFileKey,
    header: await b64uEncode(encryptor.header),
    keyVersion: folder.keyVersion,
    size: source.size + chunkOverhead * chunkCount,
    chunkCount,
  });
  try {
    for (let n = 0; n < chunkCount; n += 1) {
      const plain = await source.read(n * chunkSize, (n + 1) * chunkSize);
      await http.putBytes(
        `/api/files/${fileId}/chunks/${n}`,
        encryptor.push(plain, n === chunkCount - 1),
      );
      onProgress?.((n + 1) / chunkCount);
    }
    await http.post(`/api/files/${fileId}/commit`);
  } catch (error) {
    await deleteFile(http, fileId).catch(() => undefined);
    throw error;
  }
  return { fileId, size: source.size };
}

/** The plain size a file record describes, or null when its size and chunk count disagree. */
export function plainSizeOf(record: { size?: unknown; chunkCount?: unknown }): number | null {
  const { size, chunkCount } = record;
  if (!Number.isSafeInteger(size) || !Number.isSafeInteger(chunkCount)) return null;
  const plain = (size as number) - chunkOverhead * (chunkCount as number);
  return (chunkCount as number) >= 1 && plain >= 0 && chunkCountOf(plain) === chunkCount
    ? plain
    : null;
}

/**
 * Downloads and decrypts a file into one buffer sized from its record, so the plain
 * file is never held twice. Bytes that do not fill that buffer exactly are an error.
 */
export async function downloadFile(
  http: ServiceClient,
  folder: OpsFolder,
  fileId: string,
): Promise<Uint8Array> {
  const file = await http.get<{
    wrappedFileKey: string;
    header: string;
    chunkCount: number;
    size: number;
  }>(`/api/files/${fileId}`);
  const fileKey = await unwrapKey(file.wrappedFileKey, folder.key);
  const decryptor = await fileDecryptor(fileKey, await b64uDecode(file.header));
  const size = plainSizeOf(file);
  if (size === null) throw cryptoError('fileSize');
  const plain = new Uint8Array(size);
  let at = 0;
  for (let n = 0; n < file.chunkCount; n += 1) {
    const piece = decryptor.pull(await http.get<Uint8Array>(`/api/files/${fileId}/chunks/${n}`));
    if (at + piece.length > size) throw cryptoError('fileSize');
    plain.set(piece, at);
    at += piece.length;
  }
  decryptor.finish();
  if (at !== size) throw cryptoError('fileSize');
  return plain;
}

export async function deleteFile(http: ServiceClient, fileId: string): Promise<void> {
  await http.del(`/api/files/${fileId}`);
}
