import { beforeEach, describe, expect, it } from 'vitest';
import { ApiError } from '../api';
import { createFolder, listFolders, listItems, saveItem } from '../operations';
import { builtinChecklistTitle, checklistSectionTitle, checklistSections } from './catalogue';
import { makeChecklistEngine } from './engine';
import { fakeVaultService, type FakeVaultService } from './fakeVaultService';
import {
  builtinEngine,
  createBuiltinFolders,
  createChecklistFolders,
  findChecklistFolder,
  loadChecklistProgress,
  saveChecklistProgress,
} from './progress';

let service: FakeVaultService;
beforeEach(async () => {
  service = await fakeVaultService();
});

const tick = (no: number, id: string) => (state: Parameters<typeof builtinEngine.setDone>[0]) =>
  builtinEngine.setDone(state, no, id, true);

const sectionNames = checklistSections.map(checklistSectionTitle);

describe('progress storage', () => {
  it('loads the empty state and makes nothing before the first change', async () => {
    const { http, vault } = service;
    await expect(loadChecklistProgress(http, vault)).resolves.toEqual({
      state: builtinEngine.parseState(undefined),
      folder: null,
      item: null,
    });
    expect(service.folders.size).toBe(0);
  });

  it('keeps the built-in checklist in its own list, and reads back what was saved', async () => {
    const { http, vault } = service;
    await saveChecklistProgress(http, vault, tick(1, 'passport'));
    await saveChecklistProgress(http, vault, tick(2, 'blood'));
    const loaded = await loadChecklistProgress(http, vault);
    expect(loaded.folder?.name).toBe(builtinChecklistTitle);
    expect(Object.keys(loaded.state.rows)).toEqual(['1.passport', '2.blood']);
    expect(loaded.item?.value).toMatchObject({
      type: 'checklist',
      title: 'Checklist progress',
      attachments: [],
      fields: { role: 'state', template: 'ostervane' },
    });
    expect(service.items.size).toBe(1);
  });

  it('keeps a checklist used on a folder in that folder, apart from other templates', async () => {
    const { http, vault } = service;
    const folder = await createFolder(http, vault, 'Move');
    const engine = makeChecklistEngine([
      { no: 1, title: 'Boxes', line: '', ticks: [{ id: 'a', label: 'A' }] },
    ]);
    const target = { folderId: folder.id, templateId: 't1', parse: engine.parseState };
    await saveChecklistProgress(http, vault, (s) => engine.setDone(s, 1, 'a', true), { target });
    const loaded = await loadChecklistProgress(http, vault, target);
    expect(loaded.folder?.id).toBe(folder.id);
    expect(loaded.state.rows).toEqual({ '1.a': { done: true } });
    const other = await loadChecklistProgress(http, vault, { ...target, templateId: 't2' });
    expect(other.item).toBeNull();
  });

  it('reads an item without role or template as the built-in progress, and a foreign state as empty', async () => {
    const { http, vault } = service;
    await saveChecklistProgress(http, vault, tick(1, 'passport'));
    const { folder, item } = await loadChecklistProgress(http, vault);
    await saveItem(http, folder!, {
      id: item!.id,
      version: item!.version,
      value: { ...item!.value, fields: { state: '{"rows":{"1.passport":{"na":true}}}' } },
    });
    expect((await loadChecklistProgress(http, vault)).state.rows).toEqual({
      '1.passport': { na: true },
    });
    await saveItem(http, folder!, {
      id: item!.id,
      version: item!.version + 1,
      value: { ...item!.value, fields: { state: '<<garbage' } },
    });
    expect((await loadChecklistProgress(http, vault)).state.rows).toEqual({});
  });

  it('fails on a folder that is gone', async () => {
    const { http, vault } = service;
    const target = { folderId: 'gone', templateId: 'ostervane' };
    await expect(loadChecklistProgress(http, vault, target)).rejects.toThrow(
      'That folder is gone.',
    );
    await expect(
      saveChecklistProgress(http, vault, tick(1, 'passport'), { target }),
    ).rejects.toThrow('That folder is gone.');
  });

  it('keeps both ticks when two devices save at the same time', async () => {
    const { http, vault } = service;
    await saveChecklistProgress(http, vault, tick(1, 'passport'));
    const seenByBoth = await loadChecklistProgress(http, vault);
    await saveChecklistProgress(http, vault, tick(1, 'licence'), { from: seenByBoth });
    await saveChecklistProgress(http, vault, tick(2, 'blood'), { from: seenByBoth });
    expect(Object.keys((await loadChecklistProgress(http, vault)).state.rows).sort()).toEqual([
      '1.licence',
      '1.passport',
      '2.blood',
    ]);
  });

  it.each([
    [3, 'saves after three conflicts', undefined],
    [4, 'raises the fourth conflict', 'version_conflict'],
  ])('with %i conflicts in a row it %s', async (conflicts, _, code) => {
    const { http, vault } = service;
    await saveChecklistProgress(http, vault, tick(1, 'passport'));
    let left = conflicts;
    service.state.before = (method, path) => {
      if (method === 'PUT' && path.startsWith('/api/items/') && left-- > 0)
        throw new ApiError(409, 'version_conflict');
    };
    const saving = saveChecklistProgress(http, vault, tick(2, 'blood'));
    if (code) await expect(saving).rejects.toMatchObject({ code });
    else await expect(saving).resolves.toMatchObject({ rows: { '2.blood': { done: true } } });
    const puts = service.calls.filter((call) => call.startsWith('PUT')).length;
    expect(puts).toBe(1 + Math.min(conflicts + 1, 4));
  });

  it('raises other errors at once', async () => {
    const { http, vault } = service;
    await saveChecklistProgress(http, vault, tick(1, 'passport'));
    service.state.before = (method) => {
      if (method === 'PUT') throw new ApiError(403, 'forbidden');
    };
    await expect(saveChecklistProgress(http, vault, tick(2, 'blood'))).rejects.toMatchObject({
      code: 'forbidden',
    });
    expect(service.calls.filter((call) => call.startsWith('PUT'))).toHaveLength(2);
  });
});

describe('section lists', () => {
  const namesUnder = async (parentId: string | null) =>
    (await listFolders(service.http, service.vault))
      .filter((folder) => folder.parentId === parentId)
      .map((folder) => folder.name);

  it('makes 15 lists the first time and none the second', async () => {
    const { http, vault } = service;
    await expect(createChecklistFolders(http, vault)).resolves.toEqual({ created: 15 });
    await expect(createChecklistFolders(http, vault)).resolves.toEqual({ created: 0 });
    expect((await namesUnder(null)).sort()).toEqual([...sectionNames].sort());
  });

  it('fills in under the list the sign-up made instead of making duplicates', async () => {
    const { http, vault } = service;
    await expect(createBuiltinFolders(http)(vault)).resolves.toEqual({ created: 15 });
    const [top] = await listFolders(http, vault).then((all) => all.filter((f) => !f.parentId));
    expect(top?.name).toBe('Ostervane');
    const fifth = (await listFolders(http, vault)).find((f) => f.name === sectionNames[4]);
    await service.http.del(`/api/folders/${fifth!.id}`);
    await expect(createChecklistFolders(http, vault)).resolves.toEqual({ created: 1 });
    expect(await namesUnder(null)).toEqual(['Ostervane']);
    expect(await namesUnder(top!.id)).toHaveLength(15);
  });

  it('leaves lists the user renamed or moved alone', async () => {
    const { http, vault } = service;
    const other = await createFolder(http, vault, 'Elsewhere');
    await createFolder(http, vault, sectionNames[0]!, other.id);
    await createFolder(http, vault, sectionNames[1]!);
    await expect(createChecklistFolders(http, vault)).resolves.toEqual({ created: 14 });
  });

  it('finds the progress list at any depth, and makes it only when asked', async () => {
    const { http, vault } = service;
    await expect(findChecklistFolder(http, vault)).resolves.toBeNull();
    const parent = await createFolder(http, vault, 'Papers');
    const nested = await createFolder(http, vault, 'Checklists', parent.id);
    await expect(findChecklistFolder(http, vault, { templateId: 't1' })).resolves.toMatchObject({
      id: nested.id,
    });
    const made = await findChecklistFolder(http, vault, {}, { create: true });
    expect(made).toMatchObject({ name: builtinChecklistTitle, parentId: null });
    expect((await listItems(http, made!)).items).toEqual([]);
  });
});
