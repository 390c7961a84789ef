import { randomInt, randomUUID } from 'node:crypto';
import type { ServiceContext } from '../context';
import { HttpError } from '../http/errors';
import type { Kits } from '../kits/kits';
import { tokenHash } from '../secrets/hashing';

const DAY_MS = 24 * 60 * 60_000;
/** How long a request waits for enough key parts. */
export const COLLECTING_MS = 30 * DAY_MS;
const CODE_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';

export const gone = () => new HttpError(410, 'gone');

export type RequestState = 'collecting' | 'waiting' | 'cancelled' | 'expired' | 'released';

export interface RequestRow {
  id: string;
  /** The code people type; the database keeps only its hash and a sealed copy. */
  code: string;
  owner_id: string;
  kind: 'kit' | 'nominee';
  kit_id: string | null;
  need: number;
  delay_days: number;
  state: 'collecting' | 'waiting' | 'cancelled';
  created_at: number;
  expires_at: number;
  release_at: number | null;
  nominee_id: string | null;
  claimed_by: string | null;
  granted_at: number | null;
}

/** Sixteen random upper-case letters and digits, in groups of four. */
export function newRequestCode(): string {
  const letters = Array.from({ length: 16 }, () => CODE_ALPHABET[randomInt(CODE_ALPHABET.length)]);
  return [0, 4, 8, 12].map((at) => letters.slice(at, at + 4).join('')).join('-');
}

/** A request as the database holds it. */
type StoredRow = Omit<RequestRow, 'code'> & { code_sealed: Buffer };

/**
 * Emergency requests. Only the moves people make are stored; the clock's
 * moves (lapsing, release) and a re-issued kit's cancelling are read off the
 * stored times and the owner's current kit whenever a request is looked at.
 */
export function createRequests({ db, now, secrets }: ServiceContext, kits: Kits) {
  const COLUMNS = `id, owner_id, kind, kit_id, need, delay_days, state, created_at, expires_at,
    release_at, nominee_id, claimed_by, granted_at, code_sealed`;
  const statements = {
    insert: db.prepare(
      `INSERT INTO emergency_requests
       (id, code, code_hash, code_sealed, owner_id, kind, kit_id, need, delay_days, state,
        created_at, expires_at, release_at, nominee_id)
       VALUES (@id, @id, @code_hash, @code_sealed, @owner_id, @kind, @kit_id, @need, @delay_days,
               @state, @created_at, @expires_at, @release_at, @nominee_id)`,
    ),
    byCode: db.prepare<[Buffer], StoredRow>(
      `SELECT ${COLUMNS} FROM emergency_requests WHERE code_hash = ?`,
    ),
    byId: db.prepare<[string], StoredRow>(`SELECT ${COLUMNS} FROM emergency_requests WHERE id = ?`),
    ofOwner: db.prepare<[string], StoredRow>(
      `SELECT ${COLUMNS} FROM emergency_requests WHERE owner_id = ? ORDER BY created_at, id`,
    ),
    unmoved: db.prepare<[], { id: string; code: string }>(
      'SELECT id, code FROM emergency_requests WHERE code_hash IS NULL',
    ),
    move: db.prepare(
      'UPDATE emergency_requests SET code = id, code_hash = ?, code_sealed = ? WHERE id = ?',
    ),
    parts: db.prepare<[string], { fingerprint: string }>(
      'SELECT fingerprint FROM emergency_request_parts WHERE request_id = ?',
    ),
    addPart: db.prepare(
      'INSERT OR IGNORE INTO emergency_request_parts (request_id, fingerprint) VALUES (?, ?)',
    ),
    wait: db.prepare(
      "UPDATE emergency_requests SET state = 'waiting', release_at = ? WHERE id = ? AND state = 'collecting'",
    ),
    cancel: db.prepare("UPDATE emergency_requests SET state = 'cancelled' WHERE id = ?"),
    claim: db.prepare(
      'UPDATE emergency_requests SET claimed_by = ? WHERE id = ? AND (claimed_by IS NULL OR claimed_by = ?)',
    ),
    granted: db.prepare(
      'UPDATE emergency_requests SET granted_at = ? WHERE id = ? AND granted_at IS NULL AND claimed_by = ?',
    ),
  };

  const seal = (id: string, code: string) =>
    secrets.seal(Buffer.from(code), `emergency-code ${id}`);
  const withCode = (row: StoredRow | undefined): RequestRow | undefined => {
    if (!row) return undefined;
    const { code_sealed: sealed, ...rest } = row;
    return { ...rest, code: secrets.open(sealed, `emergency-code ${row.id}`).toString() };
  };
  // Rows written when the code itself was kept.
  db.transaction(() => {
    for (const { id, code } of statements.unmoved.all())
      statements.move.run(tokenHash(code), seal(id, code), id);
  })();

  /** The state a request is in now. */
  function stateOf(row: RequestRow): RequestState {
    if (row.state === 'cancelled') return 'cancelled';
    if (row.kind === 'kit' && kits.get(row.owner_id)?.kitId !== row.kit_id) return 'cancelled';
    if (row.state === 'collecting') return now() >= row.expires_at ? 'expired' : 'collecting';
    return now() >= (row.release_at ?? Infinity) ? 'released' : 'waiting';
  }

  const haveOf = (row: RequestRow) => statements.parts.all(row.id).length;

  function create(
    fields: Omit<RequestRow, 'id' | 'code' | 'created_at' | 'claimed_by' | 'granted_at'>,
  ) {
    const row: RequestRow = {
      ...fields,
      id: randomUUID(),
      code: newRequestCode(),
      created_at: now(),
      claimed_by: null,
      granted_at: null,
    };
    statements.insert.run({
      ...row,
      code_hash: tokenHash(row.code),
      code_sealed: seal(row.id, row.code),
    });
    return row;
  }

  /** Released, or why not. */
  function mustBeReleased(row: RequestRow) {
    const state = stateOf(row);
    if (state === 'cancelled' || state === 'expired') throw gone();
    if (state !== 'released') throw new HttpError(409, 'not_released');
  }

  /** Enough distinct parts of the owner's current kit; gives that kit. */
  function checkParts(row: RequestRow, fingerprints: readonly string[]) {
    const kit = kits.get(row.owner_id);
    if (!kit || kit.kitId !== row.kit_id) throw gone();
    const known = new Set(kit.parts.map((part) => part.fingerprint));
    if (fingerprints.length < kit.m || fingerprints.some((print) => !known.has(print)))
      throw new HttpError(403, 'parts_required');
    return kit;
  }

  return {
    stateOf,
    mustBeReleased,
    checkParts,
    haveOf,
    create,
    byCode: (code: string) => withCode(statements.byCode.get(tokenHash(code))),
    byId: (id: string) => withCode(statements.byId.get(id)),
    ofOwner: (ownerId: string) => statements.ofOwner.all(ownerId).map((row) => withCode(row)!),
    fingerprints: (row: RequestRow) => statements.parts.all(row.id).map((part) => part.fingerprint),
    /** Adds a part; false when the request holds it already. */
    addPart: (row: RequestRow, fingerprint: string): boolean =>
      statements.addPart.run(row.id, fingerprint).changes === 1,
    /** All parts are in: the wait starts (none for a kit without one). */
    startWaiting(row: RequestRow): boolean {
      return statements.wait.run(now() + row.delay_days * DAY_MS, row.id).changes === 1;
    },
    cancel: (row: RequestRow) => void statements.cancel.run(row.id),
    /** The first account to claim holds the request; false for any other. */
    claim: (row: RequestRow, accountId: string): boolean =>
      statements.claim.run(accountId, row.id, accountId).changes === 1,
    /** Marks the request granted once, by its claimer; false otherwise. */
    grant: (row: RequestRow, accountId: string): boolean =>
      statements.granted.run(now(), row.id, accountId).changes === 1,
  };
}

export type Requests = ReturnType<typeof createRequests>;

export const DAY = DAY_MS;
