import { useState } from 'preact/hooks';
import { Button } from '../../ui/Button';
import { TextField } from '../../ui/TextField';
import type { PageVault } from '../page/seams';
import { confirmationText, confirmed } from './adminRules';
import './admin.css';

export interface DeleteVaultPanelProps {
  vault: PageVault;
  busy: boolean;
  onClose: () => void;
  onDelete: () => void;
}

/** "Delete vault": removes the vault with everything in it once its name is typed. */
export function DeleteVaultPanel({ vault, busy, onClose, onDelete }: DeleteVaultPanelProps) {
  const [typed, setTyped] = useState('');
  const name = confirmationText(vault);
  const submit = (event: Event) => {
    event.preventDefault();
    if (!busy && confirmed(typed, vault)) onDelete();
  };
  return (
    <section class="card admin-panel" aria-label="Delete vault">
      <h2> Delete {name}</h2>
      <p>
        This deletes <strong>{name}</strong> with every list, item and file in it, for good. There
        is no undo and no backup.
        {vault.kind === 'shared' && ' Everyone it is shared with loses it too.'}
      </p>
      <form onSubmit={submit}>
        <TextField
          label="Type the vault’s name to confirm"
          aria-label="Type the vault name to delete"
          value={typed}
          onValue={setTyped}
          autocomplete="off"
        />
        <div class="admin-actions">
          <Button variant="danger" disabled={busy || !confirmed(typed, vault)}>
            Delete this vault for good
          </Button>
          <Button type="button" onClick={onClose}>
            Cancel
          </Button>
        </div>
      </form>
    </section>
  );
}
