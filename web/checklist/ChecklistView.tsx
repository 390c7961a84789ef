import {
  builtinTemplateId,
  checklistSectionTitle,
  checklistSections,
  type ChecklistSection as Section,
} from '../core/checklists';
import { ProblemLine } from '../ui/ProblemLine';
import { ChecklistManage } from './ChecklistManage';
import { ChecklistSection, ProgressBar } from './ChecklistParts';
import type { ChecklistVault } from './checklistRules';
import type { ChecklistController } from './useChecklistScreen';

const introductions = {
  builtin:
    'The 15 sections of the Ostervane chart. Tick what is in your file, mark what does not apply to you, and link the vault item or note where each paper is kept.',
  reseller:
    'A checklist from your reseller. Tick what is done, mark what does not apply, and link the vault item or note where each paper is kept. Your reseller keeps the list itself up to date.',
  mine: 'Your own checklist. Tick what is done, mark what does not apply, and link the vault item or note where each paper is kept.',
};

function vaultLabel(vault: ChecklistVault): string {
  const name = vault.name || 'Locked vault';
  const from = vault.ownerEmail !== undefined ? ` (inherited from ${vault.ownerEmail})` : '';
  const locked = vault.key ? '' : ' (locked: open it on the Vault page)';
  return `${name}${from}${locked}`;
}

interface Group {
  letter: string | null;
  title: string | null;
  sections: Section[];
}

function groupsOf(
  sections: readonly Section[],
  parts?: readonly { letter: string; title: string }[],
) {
  if (!parts?.length) return [{ letter: null, title: null, sections: [...sections] }] as Group[];
  return parts
    .map((part) => ({
      letter: part.letter,
      title: part.title,
      sections: sections.filter((section) => section.part === part.letter),
    }))
    .filter((group) => group.sections.length > 0);
}

const firstTitles = `${checklistSections
  .slice(0, 2)
  .map((section) => checklistSectionTitle(section))
  .join(', ')}, …`;

/** The checklist page's body over its controller. */
export function ChecklistView({ screen }: { screen: ChecklistController }) {
  const { vault, vaults, template, selected, progress, editable, engine } = screen;
  const kind = template.builtin ? 'builtin' : template.scope === 'reseller' ? 'reseller' : 'mine';
  const heading = `${template.name} checklist${selected.folderName ? ` — ${selected.folderName}` : ''}`;
  const overall = progress ? engine.progress(progress.state) : null;
  const isDefault = selected.templateId === builtinTemplateId && selected.folderId === null;
  return (
    <main class="checklist-screen">
      <h1>{heading}</h1>
      <p class="checklist-intro">{introductions[kind]}</p>
      <ProblemLine problem={screen.problem} />
      {screen.notice && (
        <p class="checklist-notice" role="status">
          {screen.notice}
        </p>
      )}
      {vaults === null && !screen.problem && <p>Opening your vaults…</p>}
      {vaults && vaults.length > 0 && (
        <div class="checklist-choice">
          <div class="field">
            <label for="checklist-vault">Vault</label>
            <select
              id="checklist-vault"
              value={screen.vaultId}
              onChange={(event) => screen.selectVault(event.currentTarget.value)}
            >
              {vaults.map((one) => (
                <option key={one.id} value={one.id} disabled={!one.key}>
                  {vaultLabel(one)}
                </option>
              ))}
            </select>
          </div>
          {screen.open && screen.index && (
            <div class="field">
              <label for="checklist-pick">Checklist</label>
              <select
                id="checklist-pick"
                value={selected.key}
                onChange={(event) => screen.selectAssignment(event.currentTarget.value)}
              >
                {screen.offered.map((one) => (
                  <option key={one.key} value={one.key}>
                    {one.caption}
                  </option>
                ))}
              </select>
            </div>
          )}
        </div>
      )}
      {vault && !screen.open && <p>Open this vault on the Vault page first.</p>}
      {vault && screen.inherited !== null && (
        <p>
          This vault was inherited from {screen.inherited}. You can read their checklist, not change
          it.
        </p>
      )}
      {vault && screen.open && !progress && <p>Reading the checklist…</p>}
      {editable && screen.index && <ChecklistManage screen={screen} />}
      {vault && progress && overall && (
        <>
          <section class="checklist-overall" aria-label="Overall progress">
            <h2>Overall progress</h2>
            <p>
              <strong>
                {overall.done} of {overall.total}
              </strong>{' '}
              done across all sections
            </p>
            <ProgressBar done={overall.done} total={overall.total} />
            {/* One line for the note and the save state, so the first tick moves nothing. */}
            {(screen.saving !== null || !screen.stored) && (
              <p
                class={
                  screen.saving === null ? 'checklist-saving checklist-muted' : 'checklist-saving'
                }
                role="status"
              >
                {screen.saving === null
                  ? editable
                    ? 'Nothing is saved until you tick something.'
                    : 'No checklist was kept in this vault.'
                  : screen.saving > 0
                    ? 'Saving…'
                    : 'All changes saved'}
              </p>
            )}
          </section>
          {isDefault && editable && (
            <p class="checklist-folders">
              <button
                type="button"
                class="button button-secondary"
                disabled={screen.busy}
                onClick={() => void screen.createFolders()}
              >
                Create the 15 Ostervane folders
              </button>{' '}
              <span class="checklist-muted">{firstTitles}</span>
            </p>
          )}
          {groupsOf(template.sections, template.parts).map((group) => (
            <section
              key={group.letter ?? 'all'}
              class="checklist-group"
              aria-label={group.letter ? `Part ${group.letter}` : 'Sections'}
            >
              {group.letter && (
                <h2>
                  Part {group.letter} {group.title}
                </h2>
              )}
              {group.sections.map((section) => (
                <ChecklistSection
                  key={section.no}
                  section={section}
                  title={section.title}
                  templateId={template.id}
                  state={progress.state}
                  engine={engine}
                  editable={editable}
                  vault={vault}
                  http={screen.http}
                  onChange={screen.change}
                />
              ))}
            </section>
          ))}
        </>
      )}
    </main>
  );
}
