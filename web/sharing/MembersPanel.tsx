import { useEffect, useId, useState } from 'preact/hooks';
import { reloadVault } from '../core/operations';
import {
  addVaultMember,
  listVaultMembers,
  removeVaultMember,
  type VaultMember,
} from '../core/sharing';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import type { PageVault } from '../vault/page/seams';
import { AddPerson, type ChosenPerson } from './AddPerson';
import { PersonBadge } from './panelParts';
import { useRun } from './useRun';
import { VerifyWords } from './VerifyWords';
import './panels.css';

/** The members of a shared vault; owners add and remove them. */
export function MembersPanel({
  vault,
  onRekeyed,
  onRefreshed,
  onClose,
}: {
  vault: PageVault;
  onRekeyed(vault: PageVault): void;
  onRefreshed(vault: PageVault): void;
  onClose(): void;
}) {
  const { app, problem, busy, run } = useRun({
    staleCode: 'stale_vault',
    onStale: async () => {
      if (app.session) onRefreshed(await reloadVault(app.http, app.session, vault));
    },
  });
  const roleId = useId();
  const [members, setMembers] = useState<VaultMember[] | null>(null);
  const [role, setRole] = useState('member');
  const [asking, setAsking] = useState<string | null>(null);
  const owner = vault.role === 'owner';

  const reload = async () => {
    if (app.session) setMembers(await listVaultMembers(app.http, app.session, vault));
  };
  useEffect(() => {
    void run(reload);
  }, [vault.id, vault.keyVersion]);

  const add = async (person: ChosenPerson) => {
    if (!app.session) return;
    await addVaultMember(app.http, app.session, vault, person, role);
    await reload();
  };
  const remove = (member: VaultMember) =>
    run(async () => {
      if (!app.session) return;
      const rekeyed = await removeVaultMember(app.http, app.session, vault, member.id);
      setAsking(null);
      onRekeyed(rekeyed);
    });

  return (
    <section class="card sharing-panel" role="dialog" aria-label={`Members of ${vault.name}`}>
      <div class="sharing-panel-head">
        <h2>Members of “{vault.name}”</h2>
        <Button type="button" onClick={onClose}>
          Close
        </Button>
      </div>
      <ProblemLine problem={problem} />
      {owner && (
        <AddPerson
          what="add"
          busy={busy}
          run={run}
          onPerson={add}
          extra={
            <div class="field">
              <label for={roleId}>As</label>
              <select
                id={roleId}
                value={role}
                onChange={(event) => setRole(event.currentTarget.value)}
              >
                <option value="member">member</option>
                <option value="owner">owner</option>
              </select>
            </div>
          }
        />
      )}
      {members && (
        <ul class="sharing-people">
          {members.map((member) => (
            <li key={member.id}>
              <span class="sharing-person">
                {member.email} ({member.role})
              </span>{' '}
              <PersonBadge person={member} />
              <div class="confirm">
                {owner &&
                  !member.self &&
                  (asking === member.id ? (
                    <>
                      <Button
                        type="button"
                        variant="danger"
                        disabled={busy}
                        onClick={() => void remove(member)}
                      >
                        Remove {member.email}
                      </Button>
                      <Button type="button" onClick={() => setAsking(null)}>
                        Keep
                      </Button>
                    </>
                  ) : (
                    <Button type="button" disabled={busy} onClick={() => setAsking(member.id)}>
                      Remove
                    </Button>
                  ))}
                <VerifyWords person={member} run={run} onDone={reload} />
              </div>
            </li>
          ))}
        </ul>
      )}
      {owner && (
        <p class="field-hint">
          Removing someone re-locks the whole vault with a new key, but anything they already saw
          may have been copied.
        </p>
      )}
    </section>
  );
}
