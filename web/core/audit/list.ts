import type { ServiceClient } from '../api';
import type { AuditLogEntry } from './labels';

/** Entries per page of the activity log; a full page means there may be older ones. */
export const AUDIT_PAGE_SIZE = 200;

/** A page of the account's activity log, newest first; with `before`, the page after that entry. */
export const listAudit = (http: ServiceClient, before?: string): Promise<AuditLogEntry[]> =>
  http.get<AuditLogEntry[]>(
    before === undefined ? '/api/audit' : `/api/audit?before=${encodeURIComponent(before)}`,
  );
