import { describe, expect, it, vi } from 'vitest';
import { ApiError, type ServiceClient } from '../../core/api';
import { blankItem } from '../../core/items';
import type { OpsFolder, Reminder, SavedItem } from '../../core/operations';
import { saveWithReminder } from './saveWithReminder';

const folder: OpsFolder = {
  id: 'f1',
  vaultId: 'v1',
  name: 'List',
  kind: 'list',
  key: new Uint8Array(32).fill(7),
  keyVersion: 1,
  readOnly: false,
  parentId: null,
};
const reminder: Reminder = { email: 'ann@example.com', expiresOn: '2027-05-31', leadDays: 7 };

/** A service that stores items and refuses reminders when told to. */
function service(refuseReminder: boolean) {
  const calls: string[] = [];
  let version = 0;
  const http = {
    put: vi.fn(async (path: string) => {
      calls.push(`PUT ${path}`);
      if (path.endsWith('/reminder')) {
        if (refuseReminder) throw new ApiError(400, 'bad_request');
        return {};
      }
      return { version: ++version };
    }),
    del: vi.fn(async (path: string) => void calls.push(`DELETE ${path}`)),
  } as unknown as ServiceClient;
  return { http, calls };
}

describe('saveWithReminder', () => {
  it.each<
    [string, { id: string; version: number } | undefined, Reminder | null | undefined, string[]]
  >([
    ['new, no warning', undefined, undefined, ['PUT item']],
    ['new, warning off', undefined, null, ['PUT item']],
    ['new, warning on', undefined, reminder, ['PUT item', 'PUT reminder']],
    ['edit, unchanged', { id: 'i1', version: 1 }, undefined, ['PUT item']],
    ['edit, switched off', { id: 'i1', version: 1 }, null, ['PUT item', 'DELETE reminder']],
    ['edit, changed', { id: 'i1', version: 1 }, reminder, ['PUT item', 'PUT reminder']],
  ])('%s', async (_name, editing, decision, expected) => {
    const { http, calls } = service(false);
    await saveWithReminder(http, folder, editing, blankItem('identity'), decision, () => {});
    const kinds = calls.map(
      (call) => `${call.split(' ')[0]} ${call.endsWith('/reminder') ? 'reminder' : 'item'}`,
    );
    expect(kinds).toEqual(expected);
  });

  it('shows the saved item before a refused reminder fails, so the next save edits it', async () => {
    const { http, calls } = service(true);
    const shown: SavedItem[] = [];
    await expect(
      saveWithReminder(http, folder, undefined, blankItem('identity'), reminder, (saved) =>
        shown.push(saved),
      ),
    ).rejects.toMatchObject({ code: 'bad_request' });
    expect(shown).toHaveLength(1);
    const [first] = shown;
    await expect(
      saveWithReminder(http, folder, first, blankItem('identity'), reminder, () => {}),
    ).rejects.toBeInstanceOf(ApiError);
    const itemWrites = calls.filter((call) => !call.endsWith('/reminder'));
    expect(new Set(itemWrites)).toEqual(new Set([`PUT /api/items/${first!.id}`]));
  });
});
