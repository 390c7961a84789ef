import { Unzip, UnzipInflate, unzipSync } from 'fflate';
import { ImportError } from '../readerKit/importError';

/** How much of the archive goes to the inflater at a time, so no single step can balloon. */
const pieceBytes = 16_384;

const unreadable = () => new ImportError('bad_file', 'Not a readable .1pux file');
const tooLarge = () => new ImportError('bad_file', 'export.data is too large');

interface MemberInfo {
  originalSize: number;
}

/** The central directory's word on a member, without inflating anything. */
function findMember(bytes: Uint8Array, name: string): MemberInfo | undefined {
  let found: MemberInfo | undefined;
  try {
    unzipSync(bytes, {
      filter: (file) => {
        if (file.name === name && found === undefined) {
          found = { originalSize: file.originalSize };
        }
        return false;
      },
    });
  } catch {
    throw unreadable();
  }
  return found;
}

/**
 * One member of a zip archive, inflated. Its declared size is checked first; the inflated
 * bytes are counted as they come, so a member that declares little but inflates to more
 * than `maxBytes` stops there instead of filling memory.
 */
export function extractMember(
  bytes: Uint8Array,
  name: string,
  maxBytes: number,
): Uint8Array | undefined {
  const info = findMember(bytes, name);
  if (info === undefined) return undefined;
  if (info.originalSize > maxBytes) throw tooLarge();

  const chunks: Uint8Array[] = [];
  let total = 0;
  let started = false;
  let finished = false;
  let failure: ImportError | undefined;
  const unzip = new Unzip((file) => {
    if (file.name !== name || started) return;
    started = true;
    file.ondata = (error, data, final) => {
      if (failure) return;
      if (error) {
        failure = unreadable();
        return;
      }
      total += data.length;
      if (total > maxBytes) {
        failure = tooLarge();
        file.terminate();
        return;
      }
      chunks.push(data);
      if (final) finished = true;
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  try {
    for (let offset = 0; offset < bytes.length && !failure && !finished; offset += pieceBytes) {
      const end = Math.min(offset + pieceBytes, bytes.length);
      unzip.push(bytes.subarray(offset, end), end === bytes.length);
    }
  } catch {
    failure ??= unreadable();
  }
  if (failure) throw failure;
  // The local entry must agree with the central directory, in size as in presence.
  if (!finished || total !== info.originalSize) throw unreadable();

  const member = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    member.set(chunk, at);
    at += chunk.length;
  }
  return member;
}
