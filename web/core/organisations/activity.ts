import type { ServiceClient } from '../api';

/** One event of the organisation's activity log. */
export interface TeamActivityEntry {
  id: string;
  /** When the service received it. */
  at: string | number;
  actorId: string;
  action: string;
  detail: { clientAt?: string; field?: string; itemId?: string };
}

/** A page of the team activity, newest first; `before` asks for the entries older than that id. */
export function listTenantAudit(
  http: ServiceClient,
  { before }: { before?: string } = {},
): Promise<TeamActivityEntry[]> {
  const query = before === undefined ? '' : `?before=${encodeURIComponent(before)}`;
  return http.get<TeamActivityEntry[]>(`/api/tenant/audit${query}`);
}
