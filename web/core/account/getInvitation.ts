import type { ServiceClient } from '../api';
import type { Invitation } from './types';

/** What an invitation link offers; the caller keeps the token beside it. */
export function getInvitation(
  http: ServiceClient,
  token: string,
): Promise<Omit<Invitation, 'token'>> {
  return http.get(`/api/join/${encodeURIComponent(token)}`);
}
