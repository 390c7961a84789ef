import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import type { UnitSetting } from '../core/prefs';
import { SHARED_UNIT, type NamedUnit, type VaultClient } from '../core/vault';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { Problem, useRunner } from '../ui/runner';
import {
  applyLockSettings,
  lockTimeLabel,
  lockTimeProblem,
  lockTimes,
  mergeLockSettings,
  touchedKey,
  validLockForm,
  type LockForm,
  type LockKey,
} from './lockSettings';
import { MergeDialog } from './MergeDialog';
import './locks.css';

/** What the form shows of a unit: the client's current settings. */
const settingsOf = (client: VaultClient): LockForm =>
  Object.fromEntries(client.units.map((unit) => [unit.id, client.locks.settingsFor(unit.id)]));

const unitName = (unit: NamedUnit) => (unit.id === SHARED_UNIT ? 'Shared with me' : unit.name);

/** Per unit: how long it stays open without use, and whether it opens at unlock. */
export function VaultLocksPanel() {
  const app = useApp();
  const { busy, problem, setProblem, run } = useRunner(app);
  const [client, setClient] = useState<VaultClient | null>(null);
  const [form, setForm] = useState<LockForm>({});
  const [status, setStatus] = useState<string | null>(null);
  const [, setRound] = useState(0);
  const touched = useRef(new Set<string>());
  const formNow = useRef(form);
  formNow.current = form;

  const refill = useCallback((opened: VaultClient) => {
    setForm(mergeLockSettings(formNow.current, settingsOf(opened), touched.current));
    setRound((round) => round + 1);
  }, []);

  useEffect(() => {
    let current = true;
    app
      .passwords()
      .then(async (opened) => {
        if (!current) return;
        await opened.sync().catch(() => undefined);
        if (!current) return;
        setClient(opened);
        refill(opened);
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [app.passwords, refill]);

  useEffect(() => {
    if (client) refill(client);
  }, [app.syncTick, client, refill]);

  if (!client) return null;

  const change = (unitId: string, key: LockKey, value: number | boolean) => {
    touched.current.add(touchedKey(unitId, key));
    setStatus(null);
    setProblem(null);
    setForm((shown) => ({ ...shown, [unitId]: { ...shown[unitId]!, [key]: value } }));
  };

  const save = () =>
    run(async () => {
      setStatus(null);
      if (!validLockForm(form)) throw new Problem(lockTimeProblem);
      await client.loadPrefs().catch(() => undefined);
      const stored = client.locks.prefs.units;
      const applied = applyLockSettings(stored, form, touched.current);
      await client.savePrefs({ v: 1, units: { ...stored, ...applied.units } });
      touched.current = new Set();
      setForm(settingsOf(client));
      setStatus('Saved');
    });

  return (
    <section class="settings-panel vault-locks" aria-labelledby="vault-locks-heading">
      <h2 id="vault-locks-heading">Vault locks</h2>
      <p>
        Each vault locks on its own after the time you choose. Locking keeps a vault closed on a
        device that was left open; you open it again with your master password. A vault marked “Open
        when I unlock” opens as soon as you sign in.
      </p>
      <MergeDialog client={client} onDone={() => refill(client)} />
      <ProblemLine problem={problem} />
      <form
        class="vault-locks-form"
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        <ul class="vault-locks-list">
          {client.units.map((unit) => {
            const setting: UnitSetting | undefined = form[unit.id];
            if (!setting) return null;
            return (
              <LockRow
                key={unit.id}
                name={unitName(unit)}
                ownPassword={!!unit.locked}
                setting={setting}
                onChange={(key, value) => change(unit.id, key, value)}
              />
            );
          })}
        </ul>
        <Button variant="primary" busy={busy} disabled={busy}>
          Save
        </Button>
        {status && (
          <span class="vault-locks-status" role="status">
            {status}
          </span>
        )}
      </form>
    </section>
  );
}

function LockRow({
  name,
  ownPassword,
  setting,
  onChange,
}: {
  name: string;
  ownPassword: boolean;
  setting: UnitSetting;
  onChange(key: LockKey, value: number | boolean): void;
}) {
  const minutes = setting.lockMinutes;
  return (
    <li class="vault-locks-row">
      <strong class="vault-locks-name">{name}</strong>
      <label class="vault-locks-field">
        <span aria-hidden="true">Lock after (minutes)</span>
        <input
          type="number"
          min={1}
          max={43200}
          step={1}
          aria-label={`Lock ${name} after (minutes)`}
          value={Number.isNaN(minutes) ? '' : String(minutes)}
          onInput={(event) => onChange('lockMinutes', Number(event.currentTarget.value || NaN))}
        />
      </label>
      <label class="vault-locks-field">
        <span aria-hidden="true">Quick pick</span>
        <select
          aria-label={`Quick lock time for ${name}`}
          value=""
          onChange={(event) => {
            const chosen = Number(event.currentTarget.value);
            if (chosen > 0) onChange('lockMinutes', chosen);
          }}
        >
          <option value="">{lockTimeLabel(minutes)}</option>
          {lockTimes.map((time) => (
            <option key={time.minutes} value={String(time.minutes)}>
              {time.label}
            </option>
          ))}
        </select>
      </label>
      <label class="vault-locks-tick">
        <input
          type="checkbox"
          aria-label={`Open ${name} when I unlock`}
          checked={ownPassword ? false : setting.openOnUnlock}
          disabled={ownPassword}
          onChange={(event) => onChange('openOnUnlock', event.currentTarget.checked)}
        />
        <span aria-hidden="true"> Open when I unlock</span>
      </label>
      {ownPassword && (
        <span class="vault-locks-note">A vault with its own password always asks for it.</span>
      )}
    </li>
  );
}
