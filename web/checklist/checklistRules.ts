import {
  assignmentKey,
  builtinChecklistTitle,
  builtinTemplate,
  builtinTemplateId,
  checklistsFolderName,
  findTemplate,
  type ChecklistAssignment,
  type ChecklistIndex,
  type ChecklistTemplate,
} from '../core/checklists';
import type { OpsFolder, OpsVault } from '../core/operations';

/** A vault the screen offers; an inherited one carries its previous owner's address. */
export type ChecklistVault = OpsVault & { ownerEmail?: string };

export interface OfferedAssignment extends ChecklistAssignment {
  key: string;
  template: ChecklistTemplate;
  caption: string;
  folderName: string | null;
}

export const builtinKey = assignmentKey({ folderId: null, templateId: builtinTemplateId });

/** The vault's own folders, without the lists that hold checklists themselves. */
export const visibleFolders = (folders: readonly OpsFolder[]): OpsFolder[] =>
  folders.filter(
    (folder) =>
      !(
        folder.kind === 'list' &&
        (folder.name === builtinChecklistTitle || folder.name === checklistsFolderName)
      ),
  );

export function firstVault(vaults: readonly ChecklistVault[]): ChecklistVault | undefined {
  return (
    vaults.find((vault) => vault.kind === 'personal' && vault.key && !vault.readOnly) ??
    vaults.find((vault) => vault.key)
  );
}

/** The message of the template index when it has one of its own, else the usual sentence. */
export function actionProblem(error: unknown, errorText: (error: unknown) => string): string {
  const own =
    error instanceof Error && error.message && (error as { code?: unknown }).code === undefined;
  return own ? error.message : errorText(error);
}

export function offeredAssignments(
  index: Pick<ChecklistIndex, 'templates' | 'assignments'> | null,
  folders: readonly OpsFolder[],
): OfferedAssignment[] {
  const folderName = (id: string | null) =>
    id === null ? null : (folders.find((folder) => folder.id === id)?.name ?? undefined);
  const offered: OfferedAssignment[] = [
    {
      folderId: null,
      templateId: builtinTemplateId,
      key: builtinKey,
      template: builtinTemplate,
      caption: `${builtinTemplate.name} (whole vault)`,
      folderName: null,
    },
  ];
  for (const assignment of index?.assignments ?? []) {
    const key = assignmentKey(assignment);
    const template = findTemplate(index, assignment.templateId);
    const name = folderName(assignment.folderId);
    if (!template || name === undefined || offered.some((one) => one.key === key)) continue;
    offered.push({
      ...assignment,
      key,
      template,
      folderName: name,
      caption: `${template.name}${name === null ? ' (whole vault)' : ` on ${name}`}`,
    });
  }
  return offered;
}

const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

/** The editor's count of what the outline will hold. */
export const outlineCount = (sections: number, ticks: number): string =>
  ` ${plural(sections, 'section', 'sections')}, ${plural(ticks, 'thing', 'things')} to tick.`;
