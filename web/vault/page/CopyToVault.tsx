import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { listFolders, type SavedItem } from '../../core/operations';
import { Button } from '../../ui/Button';
import type { PageFolder, PageVault } from './seams';

export interface CopyToVaultProps {
  from: PageFolder;
  item: SavedItem;
  /** The user's own open personal vault. */
  vault: PageVault;
  run: <T>(action: () => Promise<T>) => Promise<T | undefined>;
  copy: (item: SavedItem, from: PageFolder, to: PageFolder) => Promise<unknown>;
}

/** "Copy to my vault" under an item the user may only read. */
export function CopyToVault({ from, item, vault, run, copy }: CopyToVaultProps) {
  const { http } = useApp();
  const [targets, setTargets] = useState<PageFolder[] | null>(null);
  const [chosen, setChosen] = useState('');
  const [done, setDone] = useState<string | null>(null);
  useEffect(() => {
    setTargets(null);
    setDone(null);
  }, [item.id]);

  if (done) return <p class="notice">{done}</p>;
  if (!targets)
    return (
      <Button
        type="button"
        onClick={() =>
          void run(async () => {
            const list = (await listFolders(http, vault)).filter((one) => one.kind === 'list');
            setTargets(list);
            setChosen(list[0]?.id ?? '');
          })
        }
      >
        Copy to my vault
      </Button>
    );
  return (
    <form
      class="card copy-to-vault"
      aria-label="Copy into"
      onSubmit={(event) => {
        event.preventDefault();
        const to = targets.find((one) => one.id === chosen);
        if (!to) return;
        void run(async () => {
          await copy(item, from, to);
          setDone(`Copied to “${to.name}” in ${vault.name}.`);
        });
      }}
    >
      <div class="field">
        <label for="copy-into">Copy into</label>
        <select
          id="copy-into"
          value={chosen}
          onChange={(event) => setChosen(event.currentTarget.value)}
        >
          {targets.map((one) => (
            <option key={one.id} value={one.id}>
              {one.name}
            </option>
          ))}
        </select>
      </div>
      <Button variant="primary" disabled={!chosen}>
        Copy
      </Button>
    </form>
  );
}
