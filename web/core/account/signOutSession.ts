import type { ServiceClient } from '../api';

/** Ends the service's cookie session. */
export async function signOutSession(http: ServiceClient): Promise<void> {
  await http.post('/api/logout');
}
