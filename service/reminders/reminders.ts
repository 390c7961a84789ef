import type { ServiceContext } from '../context';
import { notFound } from '../http/errors';
import { createAccess } from '../vaults/access';
import { readOnly } from '../vaults/vaultStore';

export interface Reminder {
  email: string;
  /** YYYY-MM-DD */
  expiresOn: string;
  leadDays: number;
}

/** Expiry reminders of items, read by who sees the item and set by who may write it. */
export function createReminders({ db }: ServiceContext) {
  const access = createAccess(db);
  const statements = {
    folderOf: db.prepare<[string], { folder_id: string }>(
      'SELECT folder_id FROM items WHERE id = ?',
    ),
    get: db.prepare<[string], Reminder>(
      'SELECT email, expires_on AS expiresOn, lead_days AS leadDays FROM item_reminders WHERE item_id = ?',
    ),
    put: db.prepare(
      `INSERT INTO item_reminders (item_id, email, expires_on, lead_days) VALUES (?, ?, ?, ?)
       ON CONFLICT (item_id) DO UPDATE SET email = excluded.email, expires_on = excluded.expires_on, lead_days = excluded.lead_days`,
    ),
    remove: db.prepare('DELETE FROM item_reminders WHERE item_id = ?'),
  };
  const itemAccess = (accountId: string, itemId: string, write: boolean): void => {
    const item = statements.folderOf.get(itemId);
    const found = item && access.folder(accountId, item.folder_id);
    if (!found) throw notFound();
    if (write && found.access !== 'write') throw readOnly();
  };
  return {
    get(accountId: string, itemId: string): Reminder {
      itemAccess(accountId, itemId, false);
      const reminder = statements.get.get(itemId);
      if (!reminder) throw notFound();
      return reminder;
    },
    set(accountId: string, itemId: string, reminder: Reminder): void {
      itemAccess(accountId, itemId, true);
      statements.put.run(itemId, reminder.email, reminder.expiresOn, reminder.leadDays);
    },
    remove(accountId: string, itemId: string): void {
      itemAccess(accountId, itemId, true);
      statements.remove.run(itemId);
    },
  };
}

export type Reminders = ReturnType<typeof createReminders>;
