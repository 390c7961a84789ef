import { describe, expect, it, vi } from 'vitest';
import type { Session } from '../core/account';
import type { ServiceClient } from '../core/api';
import { checklistSectionTitle, checklistSections } from '../core/checklists';
import { fakeVaultService } from '../core/checklists/fakeVaultService';
import * as emergency from '../core/emergency';
import { listFolders, type SavedItem } from '../core/operations';
import type { PageFolder, SeamContext } from '../vault/page/seams';
import { vaultSeams } from './vaultSeams';

vi.mock('../core/emergency', async (original) => ({
  ...(await original<typeof import('../core/emergency')>()),
  loadInheritedVaults: vi.fn(async () => []),
  copyItemInto: vi.fn(async (_http, _from, item) => item),
}));

const context: SeamContext = {
  http: {} as ServiceClient,
  session: { keyPair: {} } as unknown as Session,
};

describe('the app’s vault page seams', () => {
  it('load inherited vaults with the page’s client and session', async () => {
    await vaultSeams.inherited!.load(context);
    expect(emergency.loadInheritedVaults).toHaveBeenCalledWith(context.http, context.session);
  });

  it('copy an item from the inherited folder into the chosen one', async () => {
    const item = { id: 'i1' } as SavedItem;
    const from = { id: 'theirs' } as PageFolder;
    const to = { id: 'mine' } as PageFolder;
    await vaultSeams.inherited!.copyItemInto!(context, item, from, to);
    expect(emergency.copyItemInto).toHaveBeenCalledWith(context.http, from, item, to);
  });

  it('offer "Export" beside the sharing panels', () => {
    expect(vaultSeams.adminPanels?.export).toBeTypeOf('function');
    expect(vaultSeams.adminPanels?.members).toBeTypeOf('function');
  });

  it('put one list per built-in checklist section under "Ostervane" in a new personal vault', async () => {
    const { http, vault } = await fakeVaultService();
    await vaultSeams.afterPersonalVault!({ ...context, http }, vault);
    const folders = await listFolders(http, vault);
    const top = folders.filter((folder) => folder.parentId === null);
    expect(top.map((folder) => folder.name)).toEqual(['Ostervane']);
    expect(
      folders.filter((folder) => folder.parentId === top[0]!.id).map((folder) => folder.name),
    ).toEqual(checklistSections.map(checklistSectionTitle));
  });
});
