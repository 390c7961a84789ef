import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { unlockWithPassword, type AccountInfo } from '../core/account';
import { errorMessage } from '../core/errors';
import type { OpenAnswer } from '../core/locks';
import type { NamedUnit, VaultClient } from '../core/vault';
import { Button } from '../ui/Button';
import { PasswordField } from '../ui/PasswordField';
import { ProblemLine } from '../ui/ProblemLine';

/** What `OpenUnitForm` needs of the vault client. */
export type UnitOpener = Pick<VaultClient, 'openUnit'>;

export const WRONG_VAULT_PASSWORD = 'That is not your vault password';
export const WRONG_MASTER_PASSWORD = 'That is not your master password';

export const openWithVaultPassword = (
  client: UnitOpener,
  unitId: string,
  password: string,
): Promise<OpenAnswer> => client.openUnit(unitId, { password });

/**
 * Opens a unit with the account's master password. A wrong one still goes to
 * the unit, as a key that cannot match, so that it counts as a failed attempt.
 */
export async function openWithMasterPassword(
  client: UnitOpener,
  account: AccountInfo,
  unitId: string,
  password: string,
): Promise<OpenAnswer> {
  let vmk: Uint8Array;
  try {
    vmk = (await unlockWithPassword(account, password)).vmk;
  } catch (failure) {
    if ((failure as { code?: unknown } | null)?.code !== 'bad_password') throw failure;
    vmk = new Uint8Array(32);
  }
  return client.openUnit(unitId, { vmk });
}

export interface OpenUnitFormProps {
  unit: Pick<NamedUnit, 'id' | 'locked'>;
  client: UnitOpener;
  onOpened(): void;
  onCancel?: () => void;
}

/** Opens a closed unit with its vault password, or with the master password. */
export function OpenUnitForm({ unit, client, onOpened, onCancel }: OpenUnitFormProps) {
  const app = useApp();
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const ownPassword = unit.locked === true;

  async function submit(event: Event) {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setProblem(null);
    const typed = password;
    try {
      let answer: OpenAnswer;
      if (ownPassword) {
        answer = await openWithVaultPassword(client, unit.id, typed);
      } else {
        if (!app.session) throw new Error('locked');
        answer = await openWithMasterPassword(
          client,
          app.session.me as AccountInfo,
          unit.id,
          typed,
        );
      }
      setPassword('');
      if (answer.ok) {
        app.bumpLock();
        onOpened();
      } else if (answer.lockAll) {
        app.lockAll();
      } else {
        setProblem(ownPassword ? WRONG_VAULT_PASSWORD : WRONG_MASTER_PASSWORD);
      }
    } catch (failure) {
      setPassword('');
      setProblem(errorMessage(failure, app));
    } finally {
      setBusy(false);
    }
  }

  return (
    <form class="open-unit-form" onSubmit={(event) => void submit(event)}>
      <ProblemLine problem={problem} />
      <PasswordField
        label={ownPassword ? 'Vault password' : 'Master password'}
        value={password}
        onValue={setPassword}
        autoFocus
        required
      />
      <div class="button-row">
        <Button variant="primary" busy={busy} busyLabel="Opening…" disabled={busy}>
          Open
        </Button>
        {onCancel && (
          <Button variant="secondary" type="button" onClick={onCancel} disabled={busy}>
            Cancel
          </Button>
        )}
      </div>
    </form>
  );
}
