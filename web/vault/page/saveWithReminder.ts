import type { ServiceClient } from '../../core/api';
import type { ItemValue } from '../../core/items';
import { saveItem, setReminder, type OpsFolder, type SavedItem } from '../../core/operations';
import type { ReminderDecision } from '../items/editorRules';

/**
 * Saves what the editor handed back, then applies its expiry-warning decision.
 * `shown` runs as soon as the item is stored, before the reminder: the page
 * lists and selects the saved item there, so a refused reminder leaves the
 * item as saved (a second "Save" edits it instead of storing it twice) and
 * only the reminder's failure is reported.
 */
export async function saveWithReminder(
  http: ServiceClient,
  folder: OpsFolder,
  editing: { id: string; version: number } | undefined,
  value: ItemValue,
  reminder: ReminderDecision,
  shown: (saved: SavedItem) => void,
): Promise<SavedItem> {
  const saved = await saveItem(http, folder, editing ? { ...editing, value } : { value });
  shown(saved);
  // A new item sets a reminder only when one is given; an edit also deletes one.
  if (editing ? reminder !== undefined : reminder) {
    await setReminder(http, saved.id, reminder ?? undefined);
  }
  return saved;
}
