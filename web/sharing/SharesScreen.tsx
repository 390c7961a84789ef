import { useCallback, useEffect, useState } from 'preact/hooks';
import { AppShell } from '../ui/AppShell';
import { useApp } from '../pageKit/AppContext';
import { errorMessage } from '../core/errors';
import { removeVaultMember, revokeFolderShare } from '../core/sharing';
import type { VaultClient } from '../core/vault';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import {
  accessLabel,
  loadShares,
  type SharedList,
  type SharedVault,
  type SharesOverview,
} from './sharesModel';

/** What the user shares with other people, and stopping it. */
export function SharesScreen() {
  const app = useApp();
  const { http, session } = app;
  const [overview, setOverview] = useState<SharesOverview | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [client, setClient] = useState<VaultClient | null>(null);

  const load = useCallback(
    async (opened: VaultClient) => {
      if (!session) return;
      setOverview(await loadShares(http, session, opened));
    },
    [http, session],
  );

  useEffect(() => {
    let current = true;
    app
      .passwords()
      .then(async (opened) => {
        if (!current) return;
        setClient(opened);
        await load(opened);
      })
      .catch((error: unknown) => current && setProblem(errorMessage(error, app)));
    return () => {
      current = false;
    };
  }, [load]);

  /** Runs one revocation, then synchronises and builds the lists again. */
  async function stop(run: () => Promise<unknown>, done: string) {
    if (!client || busy) return;
    setBusy(true);
    setProblem(null);
    setNotice(null);
    try {
      await run();
      setAsking(null);
      setNotice(done);
      await client.sync().catch(() => {});
      await load(client);
    } catch (error) {
      setProblem(errorMessage(error, app));
    } finally {
      setBusy(false);
    }
  }

  const revokeList = (list: SharedList, person: SharedList['people'][number]) =>
    stop(
      () => revokeFolderShare(http, session!, list.vault, list.folder, person.granteeId),
      `Stopped sharing “${list.path}” with ${person.email}.`,
    );
  const removeMember = (shared: SharedVault, member: SharedVault['members'][number]) =>
    stop(
      () => removeVaultMember(http, session!, shared.vault, member.id),
      `Removed ${member.email} from “${shared.vault.name}”.`,
    );

  const nothing = overview && overview.lists.length === 0 && overview.vaults.length === 0;
  return (
    <AppShell current="shares">
      <h1>Shares</h1>
      <p>
        Everything you currently share with other people. Stopping a share gives that list a new
        key, so the person can no longer open it.
      </p>
      <ProblemLine problem={problem} />
      {notice && (
        <p class="notice" role="status">
          {notice}
        </p>
      )}
      {!overview && !problem && <p>Looking up your shares…</p>}
      {nothing && <p>You are not sharing anything.</p>}
      {overview && overview.lists.length > 0 && (
        <section aria-labelledby="shares-lists">
          <h2 id="shares-lists">Lists</h2>
          <ul class="shares-list">
            {overview.lists.map((list) => (
              <li key={list.folder.id}>
                <strong>{list.path}</strong> in {list.vault.name}
                <ul>
                  {list.people.map((person) => {
                    const key = `list:${list.folder.id}:${person.granteeId}`;
                    const group = person.groupId !== null;
                    return (
                      <li key={key}>
                        {person.email} ({accessLabel(person.access)}
                        {group ? ', through a group' : ''})
                        {group ? (
                          ' Remove it from the group on the Vault screen.'
                        ) : (
                          <Confirmable
                            asking={asking === key}
                            busy={busy}
                            label={`Revoke ${person.email} from ${list.path}`}
                            confirm={`Stop sharing with ${person.email}`}
                            onAsk={() => setAsking(key)}
                            onKeep={() => setAsking(null)}
                            onConfirm={() => void revokeList(list, person)}
                          />
                        )}
                      </li>
                    );
                  })}
                </ul>
              </li>
            ))}
          </ul>
        </section>
      )}
      {overview && overview.vaults.length > 0 && (
        <section aria-labelledby="shares-vaults">
          <h2 id="shares-vaults">Shared vaults</h2>
          <ul class="shares-list">
            {overview.vaults.map((shared) => (
              <li key={shared.vault.id}>
                <strong>{shared.vault.name}</strong>
                <ul>
                  {shared.members.map((member) => {
                    const key = `vault:${shared.vault.id}:${member.id}`;
                    return (
                      <li key={key}>
                        {member.email} ({member.role})
                        <Confirmable
                          asking={asking === key}
                          busy={busy}
                          label={`Remove ${member.email} from ${shared.vault.name}`}
                          confirm={`Remove ${member.email}`}
                          onAsk={() => setAsking(key)}
                          onKeep={() => setAsking(null)}
                          onConfirm={() => void removeMember(shared, member)}
                        />
                      </li>
                    );
                  })}
                </ul>
              </li>
            ))}
          </ul>
        </section>
      )}
    </AppShell>
  );
}

/** "Revoke", which asks in place before it acts. */
function Confirmable(props: {
  asking: boolean;
  busy: boolean;
  label: string;
  confirm: string;
  onAsk(): void;
  onKeep(): void;
  onConfirm(): void;
}) {
  if (!props.asking)
    return (
      <>
        {' '}
        <Button variant="link" aria-label={props.label} disabled={props.busy} onClick={props.onAsk}>
          Revoke
        </Button>
      </>
    );
  return (
    <span class="shares-confirm">
      {' '}
      <Button type="button" variant="danger" disabled={props.busy} onClick={props.onConfirm}>
        {props.confirm}
      </Button>{' '}
      <Button type="button" onClick={props.onKeep}>
        Keep
      </Button>
    </span>
  );
}
