import { ApiError, type ServiceClient } from '../api';
import { sealVmkTo } from '../kits';
import { checkContactKey, type CheckedPerson, type Person, type SharingSession } from '../sharing';
import type { Nomination } from './claim';

/** The account named to receive the vault, as the service describes it. */
export interface Nominee {
  id: string;
  email: string;
  delayDays: number;
}

/** The nominee, or nothing when none is named. */
export async function getNominee(http: ServiceClient): Promise<Nominee | undefined> {
  try {
    return await http.get<Nominee>('/api/emergency/nominee');
  } catch (error) {
    if (error instanceof ApiError && error.status === 404) return undefined;
    throw error;
  }
}

/**
 * Names a partner: their key is checked against the contact pins first, so a
 * changed key (KEY_CHANGED) sends nothing; the VMK goes sealed to that key.
 */
export async function setNominee(
  http: ServiceClient,
  session: SharingSession,
  person: Person,
  delayDays: number,
): Promise<CheckedPerson> {
  const checked = await checkContactKey(http, session, person);
  const sealedVmk = await sealVmkTo(session.vmk, checked.publicKey);
  await http.put('/api/emergency/nominee', { nomineeId: person.id, sealedVmk, delayDays });
  return checked;
}

export async function removeNominee(http: ServiceClient): Promise<void> {
  await http.del('/api/emergency/nominee');
}

export async function listNominations(http: ServiceClient): Promise<Nomination[]> {
  const { nominations } = await http.get<{ nominations: Nomination[] }>(
    '/api/emergency/nominations',
  );
  return nominations;
}

export const requestAsNominee = (http: ServiceClient, id: string) =>
  http.post<unknown>(`/api/emergency/nominations/${encodeURIComponent(id)}/request`);
