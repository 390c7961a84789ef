import { describe, expect, it } from 'vitest';
import type { Session } from '../core/account';
import { checklistSectionTitle, checklistSections } from '../core/checklists';
import { fakeVaultService } from '../core/checklists/fakeVaultService';
import { listFolders } from '../core/operations';
import { vaultSeams } from './vaultSeams';

describe('after a personal vault is made', () => {
  it('puts one list per built-in checklist section under the list "Ostervane"', async () => {
    const { http, vault } = await fakeVaultService();
    await vaultSeams.afterPersonalVault!({ http, session: {} as Session }, vault);
    const folders = await listFolders(http, vault);
    const top = folders.filter((folder) => folder.parentId === null);
    expect(top.map((folder) => folder.name)).toEqual(['Ostervane']);
    expect(
      folders.filter((folder) => folder.parentId === top[0]!.id).map((folder) => folder.name),
    ).toEqual(checklistSections.map(checklistSectionTitle));
  });
});
