import type { ServiceClient } from '../api';
import type { ItemValue } from '../items';
import {
  createFolder,
  deleteItem,
  listFolders,
  listItems,
  saveItem,
  type OpsVault,
  type SavedItem,
} from '../operations';
import { checklistsFolderName } from './catalogue';
import { isPlainObject } from './engine';
import { highestSectionNo } from './outline';
import { checklistItem, conflictRetries, isVersionConflict } from './progress';
import { resellerTemplates, validateTemplate } from './templates';
import type { ChecklistAssignment, ChecklistIndex, ChecklistTemplate } from './types';

export const assignmentsTitle = 'Where checklists are used';
export const templateGoneMessage = 'That checklist is already gone.';
export const templateInUseMessage = 'Take this checklist off its folders first.';

export const sameAssignment = (a: ChecklistAssignment, b: ChecklistAssignment): boolean =>
  a.folderId === b.folderId && a.templateId === b.templateId;

export const assignmentKey = (assignment: ChecklistAssignment): string =>
  `${assignment.templateId}|${assignment.folderId ?? ''}`;

const emptyIndex = (): ChecklistIndex => ({
  folder: null,
  templates: [],
  assignments: [],
  tplItems: new Map(),
  indexItem: null,
});

function parseJson(text: unknown): unknown {
  if (typeof text !== 'string') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function readAssignments(text: unknown): ChecklistAssignment[] {
  const list = parseJson(text);
  if (!Array.isArray(list)) return [];
  return list
    .filter(
      (entry): entry is Record<string, unknown> =>
        isPlainObject(entry) &&
        typeof entry.templateId === 'string' &&
        (entry.folderId === null || typeof entry.folderId === 'string'),
    )
    .map((entry) => ({
      folderId: entry.folderId as string | null,
      templateId: entry.templateId as string,
    }));
}

/** The templates and assignments stored in the vault's list "Checklists". */
export async function loadChecklistIndex(
  http: ServiceClient,
  vault: OpsVault,
): Promise<ChecklistIndex> {
  const folders = await listFolders(http, vault);
  const folder = folders.find(
    (candidate) => candidate.kind === 'list' && candidate.name === checklistsFolderName,
  );
  if (!folder) return emptyIndex();
  const index: ChecklistIndex = { ...emptyIndex(), folder };
  const { items } = await listItems(http, folder);
  for (const item of items) {
    if (item.value.type !== 'checklist') continue;
    const role = item.value.fields.role;
    if (role === 'template') {
      const template = validateTemplate(parseJson(item.value.fields.template));
      if (!template || index.tplItems.has(template.id)) continue;
      index.templates.push(template);
      index.tplItems.set(template.id, item);
    } else if (role === 'assignments') {
      index.indexItem = item;
      index.assignments = readAssignments(item.value.fields.list);
    }
  }
  return index;
}

export interface IndexChange {
  item: SavedItem | null | undefined;
  /** The new value of the item; null deletes it. */
  value: ItemValue | null;
}

/**
 * Changes one item of the index: `pick` chooses it, `build` gives its new value. When another
 * device changed the index meanwhile, the index is loaded again and the change built anew,
 * at most three times over.
 */
export async function updateChecklistIndex(
  http: ServiceClient,
  vault: OpsVault,
  pick: (index: ChecklistIndex) => SavedItem | null | undefined,
  build: (index: ChecklistIndex, item: SavedItem | null | undefined) => IndexChange,
): Promise<void> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      const index = await loadChecklistIndex(http, vault);
      const { item, value } = build(index, pick(index));
      if (value === null) {
        if (item) await deleteItem(http, item.id);
        return;
      }
      const folder = index.folder ?? (await createFolder(http, vault, checklistsFolderName));
      await saveItem(http, folder, { id: item?.id, version: item?.version ?? 0, value });
      return;
    } catch (error) {
      if (!isVersionConflict(error) || attempt >= conflictRetries) throw error;
    }
  }
}

/** The template as it is stored: never lowering the highest section number an earlier version used. */
function storedTemplate(template: ChecklistTemplate, earlier: ChecklistTemplate | undefined) {
  const highestNo = Math.max(highestSectionNo(template), earlier ? highestSectionNo(earlier) : 0);
  return { id: template.id, name: template.name, sections: template.sections, highestNo };
}

export async function saveTemplate(
  http: ServiceClient,
  vault: OpsVault,
  template: ChecklistTemplate,
): Promise<void> {
  await updateChecklistIndex(
    http,
    vault,
    (index) => index.tplItems.get(template.id),
    (index, item) => {
      const earlier = index.templates.find((candidate) => candidate.id === template.id);
      const fields = {
        role: 'template',
        template: JSON.stringify(storedTemplate(template, earlier)),
      };
      const base = item?.value ?? checklistItem('template', template.name, {});
      return { item, value: { ...base, title: template.name, fields } };
    },
  );
}

/** Assignments whose folder is still in the vault (the whole vault always is). */
function liveAssignments(assignments: ChecklistAssignment[], folderIds: ReadonlySet<string>) {
  return assignments.filter(
    (assignment) => assignment.folderId === null || folderIds.has(assignment.folderId),
  );
}

function assignmentsValue(item: SavedItem | null | undefined, list: ChecklistAssignment[]) {
  const base = item?.value ?? checklistItem('assignments', assignmentsTitle, {});
  return { ...base, fields: { role: 'assignments', list: JSON.stringify(list) } };
}

/**
 * Deletes a template that nothing uses any more. Assignments on folders that are gone do not
 * count; they are dropped first, in the same kind of conflict-safe update.
 */
export async function deleteTemplate(
  http: ServiceClient,
  vault: OpsVault,
  templateId: string,
): Promise<void> {
  const live = new Set((await listFolders(http, vault)).map((folder) => folder.id));
  // Assignments of this template on vanished folders are taken off first.
  await updateChecklistIndex(
    http,
    vault,
    (index) => index.indexItem,
    (index, item) => {
      const stale = index.assignments.filter(
        (assignment) =>
          assignment.templateId === templateId &&
          assignment.folderId !== null &&
          !live.has(assignment.folderId),
      );
      if (!item || stale.length === 0) return { item: undefined, value: null };
      const kept = index.assignments.filter((assignment) => !stale.includes(assignment));
      return { item, value: assignmentsValue(item, kept) };
    },
  );
  await updateChecklistIndex(
    http,
    vault,
    (index) => index.tplItems.get(templateId),
    (index, item) => {
      if (!item) throw new Error(templateGoneMessage);
      const used = liveAssignments(index.assignments, live).some(
        (assignment) => assignment.templateId === templateId,
      );
      if (used) throw new Error(templateInUseMessage);
      return { item, value: null };
    },
  );
}

export async function updateAssignments(
  http: ServiceClient,
  vault: OpsVault,
  change: (assignments: ChecklistAssignment[]) => ChecklistAssignment[],
): Promise<void> {
  await updateChecklistIndex(
    http,
    vault,
    (index) => index.indexItem,
    (index, item) => ({ item, value: assignmentsValue(item, change(index.assignments)) }),
  );
}

export const assign = (http: ServiceClient, vault: OpsVault, assignment: ChecklistAssignment) =>
  updateAssignments(http, vault, (list) =>
    list.some((old) => sameAssignment(old, assignment))
      ? list
      : [...list, { folderId: assignment.folderId, templateId: assignment.templateId }],
  );

export const unassign = (http: ServiceClient, vault: OpsVault, assignment: ChecklistAssignment) =>
  updateAssignments(http, vault, (list) => list.filter((old) => !sameAssignment(old, assignment)));

/** The reseller's checklists for this account; any failure counts as none. */
export async function loadResellerTemplates(http: ServiceClient): Promise<ChecklistTemplate[]> {
  try {
    const answer = await http.get<{ checklists?: unknown }>('/api/reseller/checklists');
    return resellerTemplates(answer?.checklists);
  } catch {
    return [];
  }
}
