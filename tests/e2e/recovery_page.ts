// Bundled into a member's own page by test_recovery.py: the member agrees to
// administrator recovery as the settings would, through the page's host bridge
// and its signed-in cookie session, with the master password to open the keys.
import { fetchMe, unlockWithPassword } from '../../web/core/account';
import { apiBase, createHttp, hostFetch } from '../../web/core/api';
import { loadBusiness } from '../../web/core/organisations';
import { enrolRecovery } from '../../web/core/recovery';

export async function agree(password: string): Promise<boolean> {
  const http = createHttp({ base: apiBase(), fetch: hostFetch });
  const info = await fetchMe(http);
  if (!info) throw new Error('not signed in');
  const session = await unlockWithPassword(info, password);
  await enrolRecovery(http, session, await loadBusiness(http, session));
  const { enrolled } = await http.get<{ enrolled: boolean }>('/api/me/recovery');
  return enrolled;
}
