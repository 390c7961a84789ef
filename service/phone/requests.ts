import { randomInt, randomUUID, timingSafeEqual } from 'node:crypto';
import type { ServiceContext } from '../context';

/** A phone request waits this long for its answer. */
export const REQUEST_LIFETIME_MS = 120_000;
/** Requests an account may have waiting at once. */
export const MAX_WAITING = 3;

/** "signin": the phone stands in for the code; "free": also for the password; "unlock": a locked device asks for the key. */
export type RequestKind = 'signin' | 'free' | 'unlock';
export type RequestStatus = 'pending' | 'approved' | 'denied' | 'cancelled' | 'expired';

export interface PhoneRequestRow {
  id: string;
  kind: RequestKind;
  /** Null for a request made up for an e-mail that cannot be asked: it is never shown to a phone. */
  account_id: string | null;
  /** Hash of the secret that binds a sign-in request to the browser that asked. */
  requester_hash: Buffer | null;
  requester_device_id: string | null;
  request_public_key: string;
  platform: string;
  name: string;
  number: number | null;
  /** JSON list of the numbers the phone offers, the right one among them. */
  choices: string | null;
  status: Exclude<RequestStatus, 'expired'>;
  sealed_vmk: string | null;
  created_at: number;
  expires_at: number;
}

export interface NewRequest {
  kind: RequestKind;
  accountId: string | null;
  requesterHash?: Buffer;
  requesterDeviceId?: string;
  requestPublicKey: string;
  platform: string;
  name: string;
  matching: boolean;
}

/** A two-digit matching number and three choices to show on the phone. */
function matchingNumbers(): { number: number; choices: number[] } {
  const choices = new Set<number>();
  while (choices.size < 3) choices.add(randomInt(10, 100));
  const list = [...choices];
  return { number: list[randomInt(0, list.length)]!, choices: list };
}

export function sameRequester(row: PhoneRequestRow, hash: Buffer | undefined): boolean {
  return (
    !!row.requester_hash &&
    !!hash &&
    row.requester_hash.length === hash.length &&
    timingSafeEqual(row.requester_hash, hash)
  );
}

/** Phone sign-in and unlock requests, from the asking device's start to the phone's answer. */
export function createPhoneRequests({ db, now }: ServiceContext) {
  const insert = db.prepare(
    `INSERT INTO phone_requests (id, kind, account_id, requester_hash, requester_device_id, request_public_key,
       platform, name, number, choices, status, created_at, expires_at)
     VALUES (@id, @kind, @accountId, @requesterHash, @requesterDeviceId, @requestPublicKey,
       @platform, @name, @number, @choices, 'pending', @createdAt, @expiresAt)`,
  );
  const select = db.prepare<[string], PhoneRequestRow>('SELECT * FROM phone_requests WHERE id = ?');
  const waiting = db.prepare<[string, number], PhoneRequestRow>(
    `SELECT * FROM phone_requests WHERE account_id = ? AND status = 'pending' AND expires_at > ? ORDER BY created_at, rowid`,
  );
  const answer = db.prepare(
    `UPDATE phone_requests SET status = @status, sealed_vmk = @sealedVmk
     WHERE id = @id AND status = 'pending' AND expires_at > @now`,
  );
  const remove = db.prepare('DELETE FROM phone_requests WHERE id = ?');
  // Answered requests are kept a while longer so that the asking side learns the answer.
  const removeOld = db.prepare('DELETE FROM phone_requests WHERE expires_at <= ?');

  return {
    add(request: NewRequest): PhoneRequestRow {
      removeOld.run(now() - REQUEST_LIFETIME_MS);
      const matching = request.matching ? matchingNumbers() : undefined;
      const id = randomUUID();
      insert.run({
        id,
        kind: request.kind,
        accountId: request.accountId,
        requesterHash: request.requesterHash ?? null,
        requesterDeviceId: request.requesterDeviceId ?? null,
        requestPublicKey: request.requestPublicKey,
        platform: request.platform,
        name: request.name,
        number: matching?.number ?? null,
        choices: matching ? JSON.stringify(matching.choices) : null,
        createdAt: now(),
        expiresAt: now() + REQUEST_LIFETIME_MS,
      });
      return select.get(id)!;
    },

    byId(id: string): PhoneRequestRow | undefined {
      return select.get(id);
    },

    /** The status, "expired" once a pending request's time is up. */
    statusOf(row: PhoneRequestRow): RequestStatus {
      return row.status === 'pending' && row.expires_at <= now() ? 'expired' : row.status;
    },

    /** The account's requests that still wait for an answer. */
    waiting(accountId: string): PhoneRequestRow[] {
      return waiting.all(accountId, now());
    },

    /** Ends a pending request; false when it was no longer pending. */
    answer(
      id: string,
      status: 'approved' | 'denied' | 'cancelled',
      sealedVmk: string | null = null,
    ): boolean {
      return answer.run({ id, status, sealedVmk, now: now() }).changes === 1;
    },

    /** Forgets a request whose approval was handed over. */
    remove(id: string): void {
      remove.run(id);
    },
  };
}

export type PhoneRequests = ReturnType<typeof createPhoneRequests>;
