import { useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import { ApiError } from '../../core/api';
import { changeVaultPassword, removeVaultPassword, setVaultPassword } from '../../core/operations';
import { Button } from '../../ui/Button';
import { extensionIgnore, PasswordField } from '../../ui/PasswordField';
import { ProblemLine } from '../../ui/ProblemLine';
import type { PageVault } from '../page/seams';
import './admin.css';

type Mode = 'menu' | 'set' | 'change' | 'remove';

export interface VaultPasswordMenuProps {
  vault: PageVault;
  run: <T>(action: () => Promise<T>) => Promise<T | undefined>;
  busy: boolean;
  onChanged: (vault: PageVault) => void;
  onClose: () => void;
}

const mismatch = 'The two entries do not match.';
const untickedLine = 'Tick the box to say you understand there is no way to recover this password.';
const wrongPassword = 'That is not the current vault password.';

/** "Vault password": gives a vault a password of its own, changes or removes it. */
export function VaultPasswordMenu({
  vault,
  run,
  busy,
  onChanged,
  onClose,
}: VaultPasswordMenuProps) {
  const { http, session } = useApp();
  const startMode = (locked: boolean | undefined): Mode => (locked ? 'menu' : 'set');
  const [mode, setMode] = useState<Mode>(startMode(vault.locked));
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [again, setAgain] = useState('');
  const [ticked, setTicked] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);

  const clear = () => {
    setCurrent('');
    setNext('');
    setAgain('');
    setTicked(false);
  };
  const go = (to: Mode) => {
    clear();
    setProblem(null);
    setStatus(null);
    setMode(to);
  };
  const cancel = () => (vault.locked ? go('menu') : onClose());

  const submit = (event: Event) => {
    event.preventDefault();
    setStatus(null);
    if (mode === 'set' || mode === 'change') {
      if (next !== again) return setProblem(mismatch);
      if (!ticked) return setProblem(untickedLine);
    }
    setProblem(null);
    if (!session) return;
    void run(async () => {
      let changed: PageVault;
      try {
        if (mode === 'set') changed = await setVaultPassword(http, session, vault, next);
        else if (mode === 'change')
          changed = await changeVaultPassword(http, session, vault, current, next);
        else changed = await removeVaultPassword(http, session, vault, current);
      } catch (failure) {
        if (failure instanceof ApiError && failure.code === 'wrong_vault_password') {
          setProblem(wrongPassword);
          return;
        }
        throw failure;
      }
      clear();
      setStatus(
        mode === 'set'
          ? 'Vault password set.'
          : mode === 'change'
            ? 'Vault password changed.'
            : 'Vault password removed.',
      );
      setMode(startMode(changed.locked));
      onChanged({ ...vault, ...changed });
    });
  };

  const currentField = (
    <PasswordField
      label="Current vault password"
      value={current}
      onValue={setCurrent}
      {...extensionIgnore}
      required
    />
  );
  const newFields = (first: string) => (
    <>
      <PasswordField label={first} value={next} onValue={setNext} required />
      <PasswordField label="Type it again" value={again} onValue={setAgain} required />
      <label class="admin-check">
        <input
          type="checkbox"
          checked={ticked}
          onChange={(event) => setTicked(event.currentTarget.checked)}
        />{' '}
        I understand there is no way to recover it
      </label>
    </>
  );

  return (
    <section class="card admin-panel" aria-label="Vault password">
      <h2>Vault password</h2>
      {status && (
        <p class="notice" role="status">
          {status}
        </p>
      )}
      {mode === 'menu' ? (
        <>
          <p>“{vault.name}” has its own password. Your master password alone does not open it.</p>
          <div class="admin-actions">
            <Button type="button" onClick={() => go('change')} disabled={busy}>
              Change vault password
            </Button>
            <Button type="button" onClick={() => go('remove')} disabled={busy}>
              Remove vault password
            </Button>
            <Button type="button" onClick={onClose}>
              Close
            </Button>
          </div>
        </>
      ) : (
        <form onSubmit={submit}>
          {mode === 'set' && (
            <p>
              Give “{vault.name}” a password of its own. After this, signing in with your master
              password is not enough to open it: you also type this one.{' '}
              <strong>If you forget it, nobody can open the vault</strong>: not Tessalock, not your
              emergency kit, not your emergency contact.
            </p>
          )}
          {mode === 'remove' && <p>Your master password will open “{vault.name}” again.</p>}
          {mode !== 'set' && currentField}
          {mode === 'set' && newFields('Vault password')}
          {mode === 'change' && newFields('New vault password')}
          <ProblemLine problem={problem} />
          <div class="admin-actions">
            <Button variant="primary" disabled={busy} busy={busy}>
              {mode === 'set'
                ? 'Set vault password'
                : mode === 'change'
                  ? 'Save new password'
                  : 'Remove vault password'}
            </Button>
            <Button type="button" onClick={cancel}>
              Cancel
            </Button>
          </div>
        </form>
      )}
    </section>
  );
}
