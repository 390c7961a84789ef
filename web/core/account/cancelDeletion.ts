import type { ServiceClient } from '../api';

/** Keeps an account whose deletion was asked for. */
export async function cancelDeletion(http: ServiceClient): Promise<void> {
  await http.post('/api/me/deletion/cancel', {});
}
