import { useId, useMemo } from 'preact/hooks';
import { Button } from '../../ui/Button';
import { folderPathNames } from '../summary';
import { offeredVaults, writableLists } from './importTarget';
import { NoteList } from './NoteList';
import { cannotImportTitle, countLine, items, leaveOutLabel } from './screenTexts';
import type { ImportScreenModel } from './useImportScreen';

/** What the export holds, where it goes, and the button that imports it. */
export function ImportPreview({ model }: { model: ImportScreenModel }) {
  const id = useId();
  const { preview } = model.parsed!;
  const client = model.client!;
  const vaults = offeredVaults(client);
  const lists = folderPathNames(writableLists(client, model.vaultId));
  // Each entry is named at most once.
  const duplicates = preview.duplicates.length;
  const count = preview.total - (model.skipDuplicates ? duplicates : 0);
  const notes = useMemo(
    () => [...preview.skipped, ...preview.warnings],
    [preview.skipped, preview.warnings],
  );
  return (
    <section class="import-card" aria-labelledby={`${id}-heading`}>
      <h2 id={`${id}-heading`}>What will be imported</h2>
      <p>{countLine(preview.total, preview.counts)}</p>
      {preview.folders.length > 0 && (
        <p class="import-folders">Folders: {preview.folders.join(', ')}.</p>
      )}
      {duplicates > 0 && (
        <label class="import-check">
          <input
            type="checkbox"
            checked={model.skipDuplicates}
            onChange={(event) => model.setSkipDuplicates(event.currentTarget.checked)}
          />
          {leaveOutLabel(duplicates)}
        </label>
      )}
      {preview.skipped.length > 0 ? (
        <details class="import-notes">
          <summary>{cannotImportTitle(preview.skipped.length)}</summary>
          <NoteList notes={notes} class="import-skipped" />
        </details>
      ) : (
        // Entries that are imported but lose something are still named.
        preview.warnings.length > 0 && (
          <NoteList notes={preview.warnings} class="import-notes import-warnings" />
        )
      )}
      <div class="import-targets">
        <div class="field">
          <label for={`${id}-vault`}>Import into</label>
          <select
            id={`${id}-vault`}
            value={model.vaultId}
            onChange={(event) => model.chooseVault(event.currentTarget.value)}
          >
            {vaults.map((vault) => (
              <option key={vault.id} value={vault.id}>
                {vault.kind === 'shared' ? `${vault.name} (shared)` : vault.name}
              </option>
            ))}
          </select>
        </div>
        <div class="field">
          <label for={`${id}-list`}>Into this list</label>
          <select
            id={`${id}-list`}
            value={model.listId}
            onChange={(event) => model.setListId(event.currentTarget.value)}
          >
            <option value="">The folders in the file (new ones are made)</option>
            {lists.map((list) => (
              <option key={list.id} value={list.id}>
                {list.path}
              </option>
            ))}
          </select>
        </div>
      </div>
      {model.progress && (
        <p class="progress-line" role="status">
          Saved {model.progress.n} of {model.progress.of}…
        </p>
      )}
      <div class="button-row">
        <Button
          type="button"
          variant="primary"
          aria-busy={model.busy || undefined}
          disabled={model.busy || !model.vaultId || count === 0}
          onClick={() => void model.importNow()}
        >
          Import {items(count)}
        </Button>
        <Button type="button" disabled={model.busy} onClick={model.reset}>
          Cancel
        </Button>
      </div>
    </section>
  );
}
