import { beforeEach, describe, expect, it } from 'vitest';
import { ApiError } from '../api';
import { answeringClient } from '../api/testing';
import { createFolder, listItems, saveItem } from '../operations';
import {
  assign,
  deleteTemplate,
  loadChecklistIndex,
  loadResellerTemplates,
  saveTemplate,
  unassign,
} from './checklistIndex';
import { fakeVaultService, type FakeVaultService } from './fakeVaultService';
import { parseChecklistText } from './outline';
import {
  builtinTemplate,
  findTemplate,
  newTemplateId,
  resellerSectionNo,
  resellerTemplates,
  validateTemplate,
} from './templates';
import type { ChecklistTemplate } from './types';

const section = (no: number, extra: Record<string, unknown> = {}) => ({
  no,
  title: `S${no}`,
  line: '',
  ticks: [{ id: 'a', label: 'A' }],
  ...extra,
});

describe('validateTemplate', () => {
  it.each([
    ['the built-in id', { id: 'ostervane', name: 'X', sections: [section(1)] }],
    ['an id with a space', { id: 'a b', name: 'X', sections: [section(1)] }],
    ['an id of 65 characters', { id: 'x'.repeat(65), name: 'X', sections: [section(1)] }],
    ['an empty name', { id: 't1', name: '  ', sections: [section(1)] }],
    ['sections that are not a list', { id: 't1', name: 'X', sections: {} }],
    ['no usable section', { id: 't1', name: 'X', sections: [{ no: 1.5, title: 'x', ticks: [] }] }],
    ['not an object', ['t1']],
  ])('ignores %s', (_, value) => {
    expect(validateTemplate(value)).toBeUndefined();
  });

  it('keeps what is sound, trimmed and cut', () => {
    const template = validateTemplate({
      id: 'T_1-x',
      name: `  ${'n'.repeat(90)}  `,
      scope: 'reseller',
      sections: [
        section(1, { title: ' One ', line: ` ${'l'.repeat(400)}` }),
        section(1),
        section(2, { ticks: 'none' }),
        section(3, { title: ' ' }),
        section(4, {
          ticks: [
            { id: 'i'.repeat(70), label: ' Long id ' },
            { id: 'i'.repeat(70), label: 'Same id' },
            { id: 5, label: 'Numeric id' },
            { id: 'e', label: '' },
          ],
        }),
      ],
    });
    expect(template).toEqual({
      id: 'T_1-x',
      name: 'n'.repeat(80),
      scope: 'reseller',
      sections: [
        { no: 1, title: 'One', line: 'l'.repeat(300), ticks: [{ id: 'a', label: 'A' }] },
        { no: 4, title: 'S4', line: '', ticks: [{ id: 'i'.repeat(60), label: 'Long id' }] },
      ],
    });
  });

  it('keeps the first 60 sections of 100 ticks', () => {
    const ticks = Array.from({ length: 120 }, (_, n) => ({ id: `t${n}`, label: `T${n}` }));
    const sections = Array.from({ length: 70 }, (_, n) => section(n + 1, { ticks }));
    const template = validateTemplate({ id: 't', name: 'X', sections })!;
    expect(template.sections).toHaveLength(60);
    expect(template.sections[0]!.ticks).toHaveLength(100);
    expect(template.scope).toBe('mine');
  });
});

describe('reseller checklists', () => {
  it.each([
    ['a', 129],
    ['identity', -216185],
  ])('numbers section %j as %i', (id, no) => {
    expect(resellerSectionNo(id)).toBe(no);
  });

  it('converts checklists, numbering colliding sections n and n + 1', () => {
    const [template] = resellerTemplates([
      {
        id: 'move',
        title: 'Moving house',
        sections: [
          { id: 'a', title: 'First', ticks: [{ id: 'x', label: 'X' }] },
          { id: 'a', title: 'Second', line: 'More', ticks: [] },
        ],
      },
    ]);
    expect(template).toEqual({
      id: 'r-move',
      name: 'Moving house',
      scope: 'reseller',
      sections: [
        { no: 129, title: 'First', line: '', ticks: [{ id: 'x', label: 'X' }] },
        { no: 130, title: 'Second', line: 'More', ticks: [] },
      ],
    });
  });

  it('drops what fails the checks of stored templates', () => {
    const good = { id: 'ok', title: 'Fine', sections: [{ id: 'a', title: 'S', ticks: [] }] };
    const templates = resellerTemplates([
      good,
      null,
      { id: 7, title: 'Numeric', sections: [] },
      { id: 'no-sections', title: 'X' },
      { id: 'a b', title: 'Space', sections: good.sections },
      { id: 'untitled', sections: good.sections },
      { id: 'no-ticks', title: 'X', sections: [{ id: 'a', title: 'S' }] },
      {
        id: 'mixed',
        title: 'Mixed',
        sections: [{ id: 'a', title: 'S', ticks: [{ id: 'x' }, 'y', { id: 'z', label: 'Z' }] }],
      },
    ]);
    expect(templates.map((template) => template.id)).toEqual(['r-ok', 'r-mixed']);
    expect(resellerTemplates([good, { ...good, title: 'Twin' }]).map((t) => t.name)).toEqual([
      'Fine',
    ]);
    expect(templates[1]!.sections[0]!.ticks).toEqual([{ id: 'z', label: 'Z' }]);
    expect(resellerTemplates({ checklists: [] })).toEqual([]);
  });

  it('loads them from the service, and none when it fails', async () => {
    const answer = {
      checklists: [{ id: 'k', title: 'Kit', sections: [{ id: 'a', title: 'S', ticks: [] }] }],
    };
    const ok = answeringClient(async () => answer);
    await expect(loadResellerTemplates(ok)).resolves.toHaveLength(1);
    const failing = answeringClient(async () => {
      throw new ApiError(500, 'http_500');
    });
    await expect(loadResellerTemplates(failing)).resolves.toEqual([]);
  });
});

it('makes template ids of the allowed form, different each time', () => {
  const id = newTemplateId(36 ** 3);
  expect(id).toMatch(/^t1000[0-9a-z]{6}$/);
  expect(newTemplateId()).not.toBe(newTemplateId());
  expect(validateTemplate({ id: newTemplateId(), name: 'X', sections: [section(1)] })).toBeTruthy();
});

describe('checklist index', () => {
  let service: FakeVaultService;
  beforeEach(async () => {
    service = await fakeVaultService();
  });
  const trip: ChecklistTemplate = {
    id: 'trip',
    name: 'Trip',
    sections: parseChecklistText('# Papers\nPassport\n# Money\nCash\n# Bags\nSocks'),
  };

  it('is empty without the list, and finds the built-in template', async () => {
    const index = await loadChecklistIndex(service.http, service.vault);
    expect(index).toMatchObject({ folder: null, templates: [], assignments: [], indexItem: null });
    expect(findTemplate(index, 'ostervane')).toBe(builtinTemplate);
    expect(findTemplate(index, 'trip')).toBeUndefined();
  });

  it('saves, edits and reads templates and assignments', async () => {
    const { http, vault } = service;
    await saveTemplate(http, vault, trip);
    await saveTemplate(http, vault, { ...trip, name: 'Holiday' });
    const folder = await createFolder(http, vault, 'Spain');
    await assign(http, vault, { folderId: folder.id, templateId: 'trip' });
    await assign(http, vault, { folderId: folder.id, templateId: 'trip' });
    await assign(http, vault, { folderId: null, templateId: 'trip' });
    const index = await loadChecklistIndex(http, vault);
    expect(index.folder?.name).toBe('Checklists');
    expect(index.templates.map((template) => template.name)).toEqual(['Holiday']);
    expect(findTemplate(index, 'trip')?.sections).toEqual(trip.sections);
    expect(index.assignments).toEqual([
      { folderId: folder.id, templateId: 'trip' },
      { folderId: null, templateId: 'trip' },
    ]);
    expect(index.indexItem?.value).toMatchObject({ title: 'Where checklists are used' });
    expect(index.tplItems.get('trip')?.value).toMatchObject({
      type: 'checklist',
      title: 'Holiday',
      fields: { role: 'template' },
    });
    await unassign(http, vault, { folderId: null, templateId: 'trip' });
    expect((await loadChecklistIndex(http, vault)).assignments).toHaveLength(1);
  });

  it('skips unreadable templates and assignments', async () => {
    const { http, vault } = service;
    await saveTemplate(http, vault, trip);
    await assign(http, vault, { folderId: null, templateId: 'trip' });
    const index = await loadChecklistIndex(http, vault);
    const item = index.indexItem!;
    await saveItem(http, index.folder!, {
      id: item.id,
      version: item.version,
      value: {
        ...item.value,
        fields: {
          role: 'assignments',
          list: '[{"templateId":"x","folderId":3},{"templateId":"y","folderId":null,"extra":1}]',
        },
      },
    });
    const tpl = index.tplItems.get('trip')!;
    await saveItem(http, index.folder!, {
      id: tpl.id,
      version: tpl.version,
      value: { ...tpl.value, fields: { role: 'template', template: '{oops' } },
    });
    const reread = await loadChecklistIndex(http, vault);
    expect(reread.templates).toEqual([]);
    expect(reread.assignments).toEqual([{ folderId: null, templateId: 'y' }]);
  });

  it('refuses to delete a template in use, and deletes it once its folder is gone', async () => {
    const { http, vault } = service;
    await saveTemplate(http, vault, trip);
    const folder = await createFolder(http, vault, 'Spain');
    await assign(http, vault, { folderId: folder.id, templateId: 'trip' });
    await expect(deleteTemplate(http, vault, 'trip')).rejects.toThrow(
      'Take this checklist off its folders first.',
    );
    expect((await loadChecklistIndex(http, vault)).templates).toHaveLength(1);
    await http.del(`/api/folders/${folder.id}`);
    await deleteTemplate(http, vault, 'trip');
    const index = await loadChecklistIndex(http, vault);
    expect(index.templates).toEqual([]);
    expect(index.assignments).toEqual([]);
    await expect(deleteTemplate(http, vault, 'trip')).rejects.toThrow(
      'That checklist is already gone.',
    );
  });

  it('never reuses a removed section number across saves', async () => {
    const { http, vault } = service;
    await saveTemplate(http, vault, trip);
    let stored = findTemplate(await loadChecklistIndex(http, vault), 'trip')!;
    const shorter = parseChecklistText('# Papers\nPassport\n# Money\nCash', stored);
    await saveTemplate(http, vault, { ...trip, sections: shorter });
    stored = findTemplate(await loadChecklistIndex(http, vault), 'trip')!;
    expect(stored.highestNo).toBe(3);
    const longer = parseChecklistText('# Papers\nPassport\n# Money\nCash\n# Shoes\nSocks', stored);
    expect(longer.map((s) => s.no)).toEqual([1, 2, 4]);
  });

  it('retries a change that meets another device, and raises the fourth conflict', async () => {
    const { http, vault } = service;
    await saveTemplate(http, vault, trip);
    let left = 3;
    service.state.before = (method, path) => {
      if (method === 'PUT' && path.startsWith('/api/items/') && left-- > 0)
        throw new ApiError(409, 'version_conflict');
    };
    await assign(http, vault, { folderId: null, templateId: 'trip' });
    expect((await loadChecklistIndex(http, vault)).assignments).toHaveLength(1);
    left = 4;
    await expect(
      unassign(http, vault, { folderId: null, templateId: 'trip' }),
    ).rejects.toMatchObject({ code: 'version_conflict' });
    const folder = (await loadChecklistIndex(http, vault)).folder!;
    expect((await listItems(http, folder)).items).toHaveLength(2);
  });
});
