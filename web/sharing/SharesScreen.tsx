import type { VNode } from 'preact';
import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import { AppShell } from '../ui/AppShell';
import { useApp } from '../pageKit/AppContext';
import { errorMessage } from '../core/errors';
import { removeVaultMember, revokeFolderShare } from '../core/sharing';
import type { VaultClient } from '../core/vault';
import { Button } from '../ui/Button';
import { memo } from '../ui/memo';
import { ProblemLine } from '../ui/ProblemLine';
import { useStableActions } from '../ui/useStableActions';
import { useWindowedList } from '../ui/useWindowedList';
import {
  accessLabel,
  loadShares,
  type SharedList,
  type SharedVault,
  type SharesOverview,
} from './sharesModel';
import './sharesScreen.css';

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

  const actions: ShareActions = useStableActions({
    ask: (key: string) => setAsking(key),
    keep: () => setAsking(null),
    revokeList: (list: SharedList, person: SharedList['people'][number]) =>
      void revokeList(list, person),
    removeMember: (shared: SharedVault, member: SharedVault['members'][number]) =>
      void removeMember(shared, member),
  });

  const listKeys = useMemo(() => overview?.lists.map((list) => list.folder.id) ?? [], [overview]);
  const vaultKeys = useMemo(
    () => overview?.vaults.map((shared) => shared.vault.id) ?? [],
    [overview],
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
          <ShareRows
            keys={listKeys}
            row={(place) => {
              const list = overview.lists[place.index]!;
              return (
                <SharedListRow
                  key={list.folder.id}
                  list={list}
                  {...place}
                  asking={asking?.startsWith(`list:${list.folder.id}:`) ? asking : null}
                  busy={busy}
                  actions={actions}
                />
              );
            }}
          />
        </section>
      )}
      {overview && overview.vaults.length > 0 && (
        <section aria-labelledby="shares-vaults">
          <h2 id="shares-vaults">Shared vaults</h2>
          <ShareRows
            keys={vaultKeys}
            row={(place) => {
              const shared = overview.vaults[place.index]!;
              return (
                <SharedVaultRow
                  key={shared.vault.id}
                  shared={shared}
                  {...place}
                  asking={asking?.startsWith(`vault:${shared.vault.id}:`) ? asking : null}
                  busy={busy}
                  actions={actions}
                />
              );
            }}
          />
        </section>
      )}
    </AppShell>
  );
}

interface ShareActions {
  ask(key: string): void;
  keep(): void;
  revokeList(list: SharedList, person: SharedList['people'][number]): void;
  removeMember(shared: SharedVault, member: SharedVault['members'][number]): void;
}

/** Where a drawn row stands among all of its list, and how far down it is drawn. */
interface RowPlace {
  index: number;
  count: number;
  offset: number;
  measure: (node: Element | null) => void;
}

/** A row's usual height: its name and one person. Rows are measured once drawn. */
const ROW_HEIGHT = 52;

/** A list of shares of which only the rows on screen are drawn. */
function ShareRows({
  keys,
  row,
}: {
  /** The key of each row, in order. */
  keys: readonly string[];
  row: (place: RowPlace) => VNode;
}) {
  const count = keys.length;
  const getKey = useCallback((index: number) => keys[index]!, [keys]);
  const list = useWindowedList<HTMLUListElement>({ count, rowHeight: ROW_HEIGHT, getKey });
  return (
    <ul
      ref={list.listRef}
      class="shares-list"
      style={`height:${list.totalSize}px`}
      onFocusIn={list.onFocusIn}
    >
      {list.drawn.map(({ index, offset }) => row({ index, count, offset, measure: list.measure }))}
    </ul>
  );
}

/** What a drawn row carries: its place for screen readers and the list, and where it is drawn. */
const placed = ({ index, count, offset, measure }: RowPlace) => ({
  ref: measure,
  'data-index': index,
  'data-line': index,
  'aria-setsize': count,
  'aria-posinset': index + 1,
  style: `transform:translateY(${offset}px)`,
});

const SharedListRow = memo(function SharedListRow({
  list,
  asking,
  busy,
  actions,
  ...place
}: RowPlace & {
  list: SharedList;
  asking: string | null;
  busy: boolean;
  actions: ShareActions;
}) {
  return (
    <li {...placed(place)}>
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
                  onAsk={() => actions.ask(key)}
                  onKeep={actions.keep}
                  onConfirm={() => actions.revokeList(list, person)}
                />
              )}
            </li>
          );
        })}
      </ul>
    </li>
  );
});

const SharedVaultRow = memo(function SharedVaultRow({
  shared,
  asking,
  busy,
  actions,
  ...place
}: RowPlace & {
  shared: SharedVault;
  asking: string | null;
  busy: boolean;
  actions: ShareActions;
}) {
  return (
    <li {...placed(place)}>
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
                onAsk={() => actions.ask(key)}
                onKeep={actions.keep}
                onConfirm={() => actions.removeMember(shared, member)}
              />
            </li>
          );
        })}
      </ul>
    </li>
  );
});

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
