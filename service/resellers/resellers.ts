import type { Db } from '../db/schema';

/** A checklist as a reseller publishes it; the clients check every part of it before use. */
export interface ResellerChecklist {
  id: string;
  title: string;
  sections: unknown[];
}

interface ChecklistRow {
  id: string;
  title: string;
  sections: string;
}

function parseSections(text: string): unknown[] {
  try {
    const sections: unknown = JSON.parse(text);
    return Array.isArray(sections) ? sections : [];
  } catch {
    return [];
  }
}

/**
 * Resellers and what they publish. Only the service's own operators (and tests) write here;
 * no route of the public API does.
 */
export function createResellers({ db }: { db: Db }) {
  const checklistsOf = db.prepare<[string], ChecklistRow>(
    `SELECT c.id, c.title, c.sections FROM reseller_customers r
     JOIN reseller_checklists c ON c.reseller_id = r.reseller_id
     WHERE r.account_id = ? ORDER BY c.position, c.id`,
  );
  const addReseller = db.prepare(
    'INSERT INTO resellers (id, name) VALUES (?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name',
  );
  const addCustomer = db.prepare(
    `INSERT INTO reseller_customers (account_id, reseller_id) VALUES (?, ?)
     ON CONFLICT (account_id) DO UPDATE SET reseller_id = excluded.reseller_id`,
  );
  const clearChecklists = db.prepare('DELETE FROM reseller_checklists WHERE reseller_id = ?');
  const addChecklist = db.prepare(
    `INSERT INTO reseller_checklists (reseller_id, id, position, title, sections)
     VALUES (?, ?, ?, ?, ?)`,
  );

  return {
    /** The checklists of the caller's reseller, in the reseller's order; none without one. */
    checklistsFor(accountId: string): ResellerChecklist[] {
      return checklistsOf.all(accountId).map((row) => ({
        id: row.id,
        title: row.title,
        sections: parseSections(row.sections),
      }));
    },

    addReseller(id: string, name: string): void {
      addReseller.run(id, name);
    },

    addCustomer(resellerId: string, accountId: string): void {
      addCustomer.run(accountId, resellerId);
    },

    /** Replaces everything the reseller publishes with these checklists, in this order. */
    publishChecklists(resellerId: string, checklists: readonly ResellerChecklist[]): void {
      db.transaction(() => {
        clearChecklists.run(resellerId);
        checklists.forEach((checklist, position) =>
          addChecklist.run(
            resellerId,
            checklist.id,
            position,
            checklist.title,
            JSON.stringify(checklist.sections),
          ),
        );
      })();
    },
  };
}

export type Resellers = ReturnType<typeof createResellers>;
