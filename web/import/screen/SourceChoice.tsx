import { useId } from 'preact/hooks';
import { OpeningStatus } from './OpeningStatus';
import type { ImportScreenModel } from './useImportScreen';

/** Folder inputs say so by type too: the desktop shell offers a folder chooser for them. */
const folderType = 'inode/directory';

/** The two ways in: an export file, or a pass store's folder. */
export function SourceChoice({ model }: { model: ImportScreenModel }) {
  const id = useId();
  const disabled = model.busy || !model.client;
  return (
    <section class="import-card" aria-label="Choose an export">
      <div class="field">
        <label for={`${id}-file`}>Choose an export file</label>
        <input
          id={`${id}-file`}
          type="file"
          disabled={disabled}
          onChange={(event) => {
            const input = event.currentTarget;
            const file = input.files?.[0];
            input.value = '';
            if (file) void model.chooseFile(file);
          }}
        />
      </div>
      <div class="field">
        <label for={`${id}-folder`}>Or choose a pass folder (password-store)</label>
        <input
          id={`${id}-folder`}
          type="file"
          multiple
          accept={folderType}
          {...{ webkitdirectory: true }}
          disabled={disabled}
          onChange={(event) => {
            const input = event.currentTarget;
            const files = [...(input.files ?? [])];
            input.value = '';
            void model.choosePassFolder(files);
          }}
        />
      </div>
      <OpeningStatus model={model} reading />
    </section>
  );
}
