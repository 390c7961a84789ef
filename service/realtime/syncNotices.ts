import type { Auth } from '../auth/auth';
import type { Db } from '../db/schema';
import type { RequestContext, Route } from '../http/router';
import type { Realtime } from './hub';

/**
 * Wraps the routes that change vaults, folders, items and files: after a
 * change succeeds, every account that can read what changed (before or after
 * it) hears {"t": "sync"} on its sockets, the caller's included.
 */
export function withSyncNotices(
  db: Db,
  { auth, realtime }: { auth: Auth; realtime: Realtime },
  routes: Route[],
): Route[] {
  const vaultMembers = db.prepare<[string], { account_id: string }>(
    'SELECT account_id FROM vault_members WHERE vault_id = ?',
  );
  const folderAudience = db.prepare<[string, string], { account_id: string }>(
    `SELECT m.account_id FROM folders f JOIN vault_members m ON m.vault_id = f.vault_id WHERE f.id = ?
     UNION SELECT account_id FROM folder_shares WHERE folder_id = ?`,
  );
  const itemFolder = db.prepare<[string], { folder_id: string }>(
    'SELECT folder_id FROM items WHERE id = ?',
  );
  const fileFolder = db.prepare<[string], { folder_id: string }>(
    'SELECT folder_id FROM files WHERE id = ?',
  );

  const ofFolder = (folderId: unknown): string[] =>
    typeof folderId === 'string'
      ? folderAudience.all(folderId, folderId).map((row) => row.account_id)
      : [];

  /** Who can read the record the request names, as things stand now. */
  function readers(pattern: string, request: RequestContext): string[] {
    const id = request.params.id;
    if (id === undefined) return [];
    if (pattern.startsWith('/api/vaults/'))
      return vaultMembers.all(id).map((row) => row.account_id);
    if (pattern.startsWith('/api/folders/')) return ofFolder(id);
    if (pattern.startsWith('/api/items/'))
      return [...ofFolder(itemFolder.get(id)?.folder_id), ...ofFolder(request.body.folderId)];
    if (pattern.startsWith('/api/files/')) return ofFolder(fileFolder.get(id)?.folder_id);
    return [];
  }

  return routes.map((route) => {
    // Chunks of a file are seen only once it is committed.
    if (route.method === 'GET' || route.pattern.includes('/chunks/')) return route;
    return {
      ...route,
      async handle(request: RequestContext) {
        const before = readers(route.pattern, request);
        const answer = await route.handle(request);
        const accounts = new Set([
          ...before,
          ...readers(route.pattern, request),
          auth.caller(request).accountId,
        ]);
        for (const accountId of accounts) realtime.notify(accountId, { t: 'sync' });
        return answer;
      },
    };
  });
}
