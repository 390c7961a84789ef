import { ApiError, type ServiceClient } from '../api';
import { blankItem, type ItemValue } from '../items';
import {
  createFolder,
  listFolders,
  listItems,
  saveItem,
  type OpsFolder,
  type OpsVault,
  type SavedItem,
} from '../operations';
import {
  builtinChecklistName,
  builtinChecklistTitle,
  builtinTemplateId,
  checklistSectionTitle,
  checklistSections,
  checklistsFolderName,
} from './catalogue';
import { makeChecklistEngine } from './engine';
import type { ChecklistProgress, ChecklistState, ChecklistTarget } from './types';

/** The engine of the built-in checklist. */
export const builtinEngine = makeChecklistEngine(checklistSections);

export const defaultChecklistTarget: ChecklistTarget = {
  folderId: null,
  templateId: builtinTemplateId,
  parse: builtinEngine.parseState,
};

export const folderGoneMessage = 'That folder is gone.';
export const progressItemTitle = 'Checklist progress';
/** How many times a save or index change is tried again after another device changed it. */
export const conflictRetries = 3;

const targetOf = (target: Partial<ChecklistTarget>): ChecklistTarget => ({
  ...defaultChecklistTarget,
  ...target,
});

export const isVersionConflict = (error: unknown): boolean =>
  error instanceof ApiError && error.code === 'version_conflict';

/** A new item value of type "checklist": no attachments, the given role and fields. */
export function checklistItem(
  role: string,
  title: string,
  fields: Record<string, string>,
): ItemValue {
  return { ...blankItem('checklist'), title, fields: { role, ...fields } };
}

const isList = (folder: OpsFolder, name: string) => folder.kind === 'list' && folder.name === name;

/** The folder a checklist's progress lives in; with `create`, the list is made when missing. */
export async function findChecklistFolder(
  http: ServiceClient,
  vault: OpsVault,
  target: Partial<ChecklistTarget> = {},
  { create = false }: { create?: boolean } = {},
): Promise<OpsFolder | null> {
  const { folderId, templateId } = targetOf(target);
  const folders = await listFolders(http, vault);
  if (folderId) {
    const folder = folders.find((candidate) => candidate.id === folderId);
    if (!folder) throw new Error(folderGoneMessage);
    return folder;
  }
  const name = templateId === builtinTemplateId ? builtinChecklistTitle : checklistsFolderName;
  const found = folders.find((folder) => isList(folder, name));
  if (found) return found;
  return create ? createFolder(http, vault, name) : null;
}

/** An item of type "checklist" holding the progress of the given template. */
export function isProgressItem(value: ItemValue, templateId: string): boolean {
  if (value.type !== 'checklist') return false;
  const role = value.fields.role;
  if (role !== undefined && role !== 'state') return false;
  return (value.fields.template ?? builtinTemplateId) === templateId;
}

export async function loadChecklistProgress(
  http: ServiceClient,
  vault: OpsVault,
  target: Partial<ChecklistTarget> = {},
): Promise<ChecklistProgress> {
  const full = targetOf(target);
  const folder = await findChecklistFolder(http, vault, full);
  if (!folder) return { state: full.parse(undefined), folder: null, item: null };
  const { items } = await listItems(http, folder);
  const item = items.find((candidate) => isProgressItem(candidate.value, full.templateId)) ?? null;
  return { state: full.parse(item?.value.fields.state), folder, item };
}

export interface SaveProgressOptions {
  /** Progress already loaded; without it the progress is loaded first. */
  from?: ChecklistProgress;
  target?: Partial<ChecklistTarget>;
}

/**
 * Applies one change and saves it. When another device saved meanwhile, the progress is
 * loaded again and the same change applied to it, at most three times over.
 */
export async function saveChecklistProgress(
  http: ServiceClient,
  vault: OpsVault,
  mutate: (state: ChecklistState) => ChecklistState,
  { from, target = {} }: SaveProgressOptions = {},
): Promise<ChecklistState> {
  const full = targetOf(target);
  let current = from ?? (await loadChecklistProgress(http, vault, full));
  for (let attempt = 0; ; attempt += 1) {
    const state = mutate(current.state);
    try {
      const folder =
        current.folder ?? (await findChecklistFolder(http, vault, full, { create: true }));
      if (!folder) throw new Error(folderGoneMessage);
      const base: ItemValue =
        current.item?.value ??
        checklistItem('state', progressItemTitle, { template: full.templateId });
      const value: ItemValue = {
        ...base,
        fields: { ...base.fields, state: JSON.stringify(state) },
      };
      const saved: SavedItem | undefined = current.item ?? undefined;
      await saveItem(http, folder, { id: saved?.id, version: saved?.version ?? 0, value });
      return state;
    } catch (error) {
      if (!isVersionConflict(error) || attempt >= conflictRetries) throw error;
      current = await loadChecklistProgress(http, vault, full);
    }
  }
}

/** The top-level list of that name, if any. */
const topList = (folders: OpsFolder[], name: string) =>
  folders.find((folder) => folder.parentId === null && isList(folder, name));

/**
 * Makes one list per section of the built-in checklist under `under` (a top-level list of
 * that name, made when missing). Without it, the lists go under the top-level list the
 * sign-up made when there is one, else at the top level. Existing lists are left alone.
 */
export async function createChecklistFolders(
  http: ServiceClient,
  vault: OpsVault,
  { under }: { under?: string } = {},
): Promise<{ created: number }> {
  const folders = await listFolders(http, vault);
  let parentId: string | null = null;
  const parentName =
    under ?? (topList(folders, builtinChecklistName) ? builtinChecklistName : undefined);
  if (parentName !== undefined) {
    const parent = topList(folders, parentName) ?? (await createFolder(http, vault, parentName));
    parentId = parent.id;
  }
  const taken = new Set(
    folders.filter((folder) => folder.parentId === parentId).map((folder) => folder.name),
  );
  let created = 0;
  for (const section of checklistSections) {
    const name = checklistSectionTitle(section);
    if (taken.has(name)) continue;
    await createFolder(http, vault, name, parentId ?? undefined);
    taken.add(name);
    created += 1;
  }
  return { created };
}

/** The hook that fills a newly made personal vault with the built-in checklist's lists. */
export const createBuiltinFolders =
  (http: ServiceClient) =>
  (vault: OpsVault): Promise<{ created: number }> =>
    createChecklistFolders(http, vault, { under: builtinChecklistName });
