import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  assign,
  builtinEngine,
  createBuiltinFolders,
  createChecklistFolders,
  deleteTemplate,
  loadChecklistIndex,
  loadChecklistProgress,
  loadResellerTemplates,
  parseChecklistText,
  saveChecklistProgress,
  saveTemplate,
  type ChecklistState,
} from '../web/core/checklists';
import {
  createFolder,
  deleteFolder,
  ensurePersonalVault,
  listFolders,
  type OpsSession,
  type OpsVault,
} from '../web/core/operations';
import { accountWithKeys, type TestAccount } from './testing/devices';
import { seedResellerChecklists } from './testing/resellers';
import { startTestService, type TestService } from './testing/testService';

let service: TestService;
let ann: TestAccount;
let vault: OpsVault;
beforeAll(async () => {
  service = await startTestService();
  ann = await accountWithKeys(service, 'ann@example.com');
  const session: OpsSession = {
    vmk: ann.vmk,
    keyPair: ann.keyPair,
    me: { record: { publicKey: ann.publicKey } },
  };
  const vaults = await ensurePersonalVault(ann.app, session, {
    after: createBuiltinFolders(ann.app),
  });
  vault = vaults.find((entry) => entry.kind === 'personal')!;
});
afterAll(() => service.close());

const tick = (no: number, id: string) => (state: ChecklistState) =>
  builtinEngine.setDone(state, no, id, true);

describe('checklists against the reference service', () => {
  it('gives a vault made at sign-up its 15 lists once', async () => {
    const folders = await listFolders(ann.app, vault);
    const top = folders.find((folder) => folder.name === 'Ostervane' && !folder.parentId)!;
    expect(folders.filter((folder) => folder.parentId === top.id)).toHaveLength(15);
    await expect(createChecklistFolders(ann.app, vault)).resolves.toEqual({ created: 0 });
  });

  it('keeps both of two ticks saved from the same stale copy', async () => {
    await saveChecklistProgress(ann.app, vault, tick(1, 'passport'));
    const stale = await loadChecklistProgress(ann.app, vault);
    await saveChecklistProgress(ann.app, vault, tick(2, 'blood'), { from: stale });
    await saveChecklistProgress(ann.app, vault, tick(3, 'jewellery'), { from: stale });
    const { state } = await loadChecklistProgress(ann.app, vault);
    expect(Object.keys(state.rows).sort()).toEqual(['1.passport', '2.blood', '3.jewellery']);
  });

  it('deletes a template once the folder it was used on is gone', async () => {
    const folder = await createFolder(ann.app, vault, 'Trip to Spain');
    const template = {
      id: 'trip',
      name: 'Trip',
      sections: parseChecklistText('Passport\nTickets'),
    };
    await saveTemplate(ann.app, vault, template);
    await assign(ann.app, vault, { folderId: folder.id, templateId: 'trip' });
    await expect(deleteTemplate(ann.app, vault, 'trip')).rejects.toThrow(
      'Take this checklist off its folders first.',
    );
    await deleteFolder(ann.app, folder);
    await deleteTemplate(ann.app, vault, 'trip');
    const index = await loadChecklistIndex(ann.app, vault);
    expect(index.templates).toEqual([]);
    expect(index.assignments).toEqual([]);
  });

  it('reads the reseller’s checklists as templates', async () => {
    await expect(loadResellerTemplates(ann.app)).resolves.toEqual([]);
    seedResellerChecklists(
      service,
      'r1',
      [ann],
      [{ id: 'home', title: 'New home', sections: [{ id: 'identity', title: 'Keys', ticks: [] }] }],
    );
    await expect(loadResellerTemplates(ann.app)).resolves.toMatchObject([
      { id: 'r-home', name: 'New home', scope: 'reseller', sections: [{ no: -216185 }] },
    ]);
  });
});
