// Steps shared by every way in: the service's word on the account record, the
// first synchronisation and the unlocked session.
import { ApiError, type ServiceClient } from '../../../web/core/api';
import { b64uEncode, type AccountRecord, type Bytes } from '../../../web/core/crypto';
import type { CoreDeps } from '../context';
import type { OpenContext } from '../session';
import {
  isRecord,
  localKeys,
  readKey,
  revealWindowMs,
  serviceCheckMs,
  sessionKeys,
} from '../state';
import { withTimeout } from '../session';
import type { CoreStatus, StoredAccount } from '../types';

/** The platform word and device name this core registers devices and phone requests with. */
export const deviceWords = ({ options }: CoreDeps) => ({
  platform: options.platform ?? 'desktop',
  name: options.deviceName ?? 'Tessalock desktop',
});

/**
 * Starts a synchronisation; waits for it only when nothing is cached yet, so a
 * slow service never holds up an unlock that has something to show.
 */
export async function firstSync(open: OpenContext): Promise<void> {
  const running = open.client.sync().catch(() => undefined);
  if (open.client.vaults.length === 0 && open.client.folders.length === 0) await running;
}

/** Opens the context, synchronises it the first time and answers the status. */
export async function openUnlocked(deps: CoreDeps): Promise<CoreStatus> {
  const open = await deps.session.ensureOpen();
  await firstSync(open);
  await deps.session.saveUnits();
  return deps.status();
}

/** Marks the session unlocked with this key; a master-password unlock also opens the reveal window. */
export async function storeUnlocked(deps: CoreDeps, vmk: Bytes, reveal: boolean): Promise<void> {
  await deps.options.session.set({
    [sessionKeys.unlocked]: { vmk: await b64uEncode(vmk) },
    ...(reveal ? { [sessionKeys.revealUntil]: deps.now() + revealWindowMs } : {}),
  });
}

/**
 * Asks the service for the account record within 3 s; `newer` turns a record
 * that differs from the stored one into the one to keep. A service that does
 * not answer in time (or at all) leaves the stored record; any other failure
 * stops the unlock, and a 401 signs out.
 */
export async function checkRecord(
  deps: CoreDeps,
  http: ServiceClient,
  account: StoredAccount,
  newer: (record: AccountRecord) => Promise<void>,
): Promise<void> {
  let me: unknown;
  try {
    me = await withTimeout(deps.session.signOutOn401(http.get<unknown>('/api/me')), serviceCheckMs);
  } catch (error) {
    if (error instanceof ApiError && error.status === 0) return;
    throw error;
  }
  const record =
    isRecord(me) && isRecord(me.record) ? (me.record as unknown as AccountRecord) : undefined;
  if (!record || JSON.stringify(record) === JSON.stringify(account.record)) return;
  await newer(record);
  const current = await readKey<StoredAccount>(deps.options.local, localKeys.account);
  if (isRecord(current) && current.userId === account.userId)
    await deps.options.local.set({ [localKeys.account]: { ...current, record } });
}
