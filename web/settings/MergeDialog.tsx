import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { downloadBytes } from '../pageKit/downloadBytes';
import { hostSave } from '../core/api';
import { deleteVault } from '../core/operations';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { backupFileName, recordBytes } from '../vault/exportVault';
import {
  duplicateGroups,
  mergeDuplicateVaults,
  mergeServiceHooks,
  type MergeClient,
  type MergeResult,
} from './mergeVaults';

type Save = (name: string, type: string, bytes: Uint8Array) => Promise<string | undefined>;

export interface MergeDialogProps {
  client: MergeClient;
  onDone(): void;
  /** Saves a backup file; answers where, or nothing when it was not saved. */
  save?: Save;
}

const plural = (count: number, one: string, many: string) => `${count} ${count === 1 ? one : many}`;

/** The sentence a finished merge shows. */
export function mergeSummary(result: MergeResult, checkedSaves: boolean): string {
  let text = `Merged ${plural(result.merged, 'duplicate vault', 'duplicate vaults')}, moved ${plural(result.moved, 'item', 'items')}.`;
  if (result.kept.length > 0) text += ` Left alone: ${result.kept.join('; ')}.`;
  text += ' A backup file of each was saved before anything was deleted.';
  if (!checkedSaves)
    text +=
      ' The browser does not tell whether a download was kept: check your downloads for the backup files.';
  return text;
}

/** Finds personal vaults that share a name and merges each group into one, after a backup of each. */
export function MergeDialog({ client, onDone, save = downloadBytes }: MergeDialogProps) {
  const app = useApp();
  const { busy, problem, run } = useRunner(app);
  const [asking, setAsking] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  const groups = duplicateGroups(client);
  if (groups.length === 0 && !result) return null;

  const exportsOff = !app.policy.exportAllowed;
  const merge = () =>
    run(async () => {
      const done = await mergeDuplicateVaults(client, {
        vmk: app.session?.vmk,
        ...mergeServiceHooks(app.http),
        backup: (vault, record) =>
          save(backupFileName(vault), 'application/json', recordBytes(record)),
        removeVault: (vault) => deleteVault(app.http, vault),
      });
      setAsking(false);
      setResult(mergeSummary(done, save !== downloadBytes || hostSave() !== undefined));
      onDone();
    });

  return (
    <div class="merge-dialog" role="region" aria-label="Duplicate vaults">
      {groups.length > 0 && (
        <p>
          <strong>Duplicate vaults.</strong> You have more than one vault named{' '}
          {groups.map((group) => `“${group.name}” (${group.extras.length + 1})`).join(', ')}.
          Merging keeps one of each, moves everything into it, and deletes the empty copies. A
          backup file of each is saved first.
        </p>
      )}
      {groups.length > 0 && exportsOff && (
        <p>
          Your organisation does not allow exports, so the backup cannot be saved and merging is
          off.
        </p>
      )}
      <ProblemLine problem={problem} />
      {result && <p role="status">{result}</p>}
      {groups.length > 0 &&
        (asking ? (
          <div class="merge-confirm">
            <Button
              type="button"
              variant="danger"
              busy={busy}
              disabled={busy}
              onClick={() => void merge()}
            >
              Yes, merge and delete the extra vaults
            </Button>
            <Button type="button" disabled={busy} onClick={() => setAsking(false)}>
              Cancel
            </Button>
          </div>
        ) : (
          <Button
            type="button"
            disabled={exportsOff || busy}
            onClick={() => {
              setResult(null);
              setAsking(true);
            }}
          >
            Merge duplicate vaults
          </Button>
        ))}
    </div>
  );
}
