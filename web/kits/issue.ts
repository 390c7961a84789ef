import type { Session } from '../core/account';
import { ApiError, type ServiceClient } from '../core/api';
import { createKit } from '../core/kits';
import type { PrintableKit } from './printable';

/** What the service says of the current kit; never a part's words or code. */
export interface KitDescription {
  m: number;
  n: number;
  delayDays: number;
  createdAt: string;
  parts: { x: number; holderLabel: string }[];
}

export const HOLDER_NAME_NEEDED = 'Every part needs a holder name';

export interface IssueOptions {
  m: number;
  n: number;
  delayDays: number;
  holders: readonly string[];
}

/**
 * Makes a kit from the session's master key and registers it at once, which
 * replaces any earlier kit. Only fingerprints, holder names and the wrapped
 * key go to the service; the parts come back for printing.
 */
export async function issueKit(
  http: ServiceClient,
  session: Pick<Session, 'me' | 'vmk'>,
  { m, n, delayDays, holders }: IssueOptions,
): Promise<PrintableKit> {
  const names = holders.map((holder) => holder.trim());
  if (names.length !== n || names.some((name) => name === '')) throw new Error(HOLDER_NAME_NEEDED);
  const kit = await createKit(session.vmk, { m, n });
  await http.put('/api/emergency/kit', {
    kitId: kit.kitId,
    m,
    n,
    delayDays,
    wrappedVmk: kit.wrappedVmk,
    parts: kit.parts.map(({ x, fingerprint }) => ({ x, fingerprint, holderLabel: names[x - 1]! })),
  });
  rememberKitIssued(session);
  return {
    m,
    n,
    delayDays,
    owner: session.me.email,
    issuedAt: new Date().toISOString(),
    parts: kit.parts.map(({ x, words, code }) => ({ x, holder: names[x - 1]!, words, code })),
  };
}

/** The current kit, or nothing when there is none. */
export async function getKit(http: ServiceClient): Promise<KitDescription | undefined> {
  try {
    return await http.get<KitDescription>('/api/emergency/kit');
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return undefined;
    throw error;
  }
}

/**
 * Whether the account has a kit, asked once per sign-in: the answer is kept
 * beside the session's master key, which a new sign-in replaces.
 */
const known = new WeakMap<Uint8Array, Promise<boolean>>();

export function hasKit(http: ServiceClient, session: Pick<Session, 'vmk'>): Promise<boolean> {
  let answer = known.get(session.vmk);
  if (!answer) {
    answer = getKit(http).then((kit) => kit !== undefined);
    // A failed question is asked again next time rather than remembered.
    answer.catch(() => known.get(session.vmk) === answer && known.delete(session.vmk));
    known.set(session.vmk, answer);
  }
  return answer;
}

/** A kit was just registered for this sign-in: the notice goes away. */
export function rememberKitIssued(session: Pick<Session, 'vmk'>): void {
  known.set(session.vmk, Promise.resolve(true));
}
