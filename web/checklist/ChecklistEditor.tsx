import { useMemo, useState } from 'preact/hooks';
import {
  checklistToText,
  newTemplateId,
  parseChecklistText,
  templateNameLimit,
  type ChecklistTemplate,
} from '../core/checklists';
import { outlineCount } from './checklistRules';
import type { EditedTemplate } from './useChecklistScreen';

/** Writes a new checklist or changes one of the user's own, from a plain outline. */
export function ChecklistEditor({
  edited,
  busy,
  onSave,
  onCancel,
}: {
  edited: EditedTemplate;
  busy: boolean;
  onSave: (template: Pick<ChecklistTemplate, 'id' | 'name' | 'sections'>) => void;
  onCancel: () => void;
}) {
  const previous = edited === 'new' ? undefined : edited;
  const [name, setName] = useState(previous?.name ?? '');
  const [outline, setOutline] = useState(() =>
    previous ? checklistToText(previous) : '# First section\n',
  );
  const sections = useMemo(() => parseChecklistText(outline, previous), [outline, previous]);
  const ticks = sections.reduce((sum, section) => sum + section.ticks.length, 0);
  const canSave = !busy && name.trim() !== '' && ticks > 0;
  return (
    <form
      class="checklist-editor"
      role="group"
      aria-label="Checklist editor"
      onSubmit={(event) => {
        event.preventDefault();
        if (!canSave) return;
        onSave({ id: previous?.id ?? newTemplateId(), name: name.trim(), sections });
      }}
    >
      <div class="field">
        <label for="checklist-name">Checklist name</label>
        <input
          id="checklist-name"
          maxLength={templateNameLimit}
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
      </div>
      <div class="field">
        <label for="checklist-outline">What goes on it</label>
        <textarea
          id="checklist-outline"
          aria-label="Checklist outline"
          rows={12}
          value={outline}
          onInput={(event) => setOutline(event.currentTarget.value)}
        />
        <p class="field-hint" aria-live="polite">
          One line per thing to tick. A line starting with # begins a section, and a line starting
          with &gt; describes the section above it.
          {outlineCount(sections.length, ticks)}
        </p>
      </div>
      <div class="button-row">
        <button type="submit" class="button button-primary" disabled={!canSave}>
          Save checklist
        </button>
        <button type="button" class="button button-secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}
