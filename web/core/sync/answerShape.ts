import { ApiError } from '../api';
import type { SyncAnswer } from './records';

/** The code of a synchronisation answer that does not have the shape of one. */
export const BAD_ANSWER = 'bad_sync_answer';

type Check = (value: unknown) => boolean;

const text: Check = (value) => typeof value === 'string';
const id: Check = (value) => typeof value === 'string' && value !== '';
const count: Check = (value) =>
  typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;
const flag: Check = (value) => value === undefined || typeof value === 'boolean';
const parent: Check = (value) => value === undefined || value === null || id(value);
const oneOf =
  (...allowed: string[]): Check =>
  (value) =>
    typeof value === 'string' && allowed.includes(value);

/** The members a record of each list needs, each with its check; other members are kept as they come. */
const recordShapes: Record<string, Record<string, Check>> = {
  tombstones: { kind: oneOf('member', 'share', 'folder', 'item', 'file'), id },
  vaults: {
    id,
    kind: text,
    role: text,
    keyVersion: count,
    keyWrapped: text,
    encryptedName: text,
    locked: flag,
  },
  folders: {
    id,
    vaultId: id,
    parentId: parent,
    wrappedFolderKey: text,
    encryptedName: text,
    keyVersion: count,
  },
  shared: {
    folderId: id,
    sealedFolderKey: text,
    encryptedName: text,
    keyVersion: count,
    access: oneOf('read', 'write', 'fill'),
    sharedBy: text,
    parentId: parent,
  },
  items: { id, folderId: id, version: count, ciphertext: text },
  files: { id, folderId: id },
};

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const cursorOk = (cursor: unknown): boolean =>
  (typeof cursor === 'string' && cursor !== '') ||
  (typeof cursor === 'number' && Number.isFinite(cursor));

/** The reason an answer is not a synchronisation answer, or null when it is one. */
export function answerProblem(answer: unknown): string | null {
  if (!isRecord(answer)) return 'not an object';
  if (!cursorOk(answer.cursor)) return 'cursor';
  if (!flag(answer.reset) || !flag(answer.prefs)) return 'reset or prefs';
  for (const [list, shape] of Object.entries(recordShapes)) {
    const records = answer[list];
    if (records === undefined) continue;
    if (!Array.isArray(records)) return list;
    for (const record of records as unknown[]) {
      if (!isRecord(record)) return list;
      for (const [member, check] of Object.entries(shape))
        if (!check(record[member])) return `${list}.${member}`;
    }
  }
  return null;
}

/** The answer as a synchronisation answer; anything else is refused before any of it is used. */
export function checkedAnswer(answer: unknown): SyncAnswer {
  const problem = answerProblem(answer);
  if (problem !== null) throw new ApiError(200, BAD_ANSWER, { problem });
  return answer as SyncAnswer;
}
