import { useCallback, useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import {
  addGroupMember,
  createGroup,
  deleteGroup,
  listGroups,
  removeGroupMember,
  type Group,
  type OrganisationMember,
} from '../core/organisations';
import { Button } from '../ui/Button';
import type { Runner } from '../ui/runner';
import { accessRemovedNotice } from './businessTexts';
import { loadQuietly } from './loadQuietly';

/** The organisation's groups: their members, and making and deleting groups. */
export function GroupsSection({
  members,
  runner,
}: {
  members: readonly OrganisationMember[];
  runner: Runner;
}) {
  const app = useApp();
  const { http } = app;
  const [groups, setGroups] = useState<Group[] | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [name, setName] = useState('');
  const nameId = `group-name-${useId()}`;
  const emails = new Map(members.map((member) => [member.id, member.email]));

  const reload = useCallback(async () => setGroups(await listGroups(http)), [http]);
  useEffect(() => {
    loadQuietly(runner, app, reload);
  }, [reload]);

  /** Runs a change that may end access to folders, then lists the groups again. */
  const change = (action: () => Promise<string[]>) =>
    runner.run(async () => {
      setStatus(accessRemovedNotice((await action()).length));
      await reload();
    });

  const create = (event: Event) => {
    event.preventDefault();
    void runner.run(async () => {
      await createGroup(http, name.trim());
      setName('');
      setStatus(null);
      await reload();
    });
  };

  return (
    <section class="business-section" aria-labelledby="business-groups">
      <h2 id="business-groups">Groups</h2>
      <p>
        Share a folder with a group from the folder’s Share panel. Someone added to a group later
        gets its folders the next time a member who has them opens Tessalock.
      </p>
      {status && (
        <p class="notice" role="status">
          {status}
        </p>
      )}
      {(groups ?? []).map((group) => (
        <div class="business-group" key={group.id}>
          <p class="business-group__head">
            <strong class="business-name" title={group.name}>
              {group.name}
            </strong>{' '}
            <Button
              variant="link"
              aria-label={`Delete group ${group.name}`}
              disabled={runner.busy}
              onClick={() => void change(() => deleteGroup(http, group.id))}
            >
              Delete group
            </Button>
          </p>
          <ul class="business-list">
            {group.members.map((id) => {
              const email = emails.get(id) ?? id;
              return (
                <li key={id}>
                  <span class="business-name" title={email}>
                    {email}
                  </span>{' '}
                  <Button
                    variant="link"
                    aria-label={`Remove ${email} from ${group.name}`}
                    disabled={runner.busy}
                    onClick={() => void change(() => removeGroupMember(http, group.id, id))}
                  >
                    Remove
                  </Button>
                </li>
              );
            })}
          </ul>
          <AddMember
            group={group}
            candidates={members.filter(
              (member) => member.role !== 'beneficiary' && !group.members.includes(member.id),
            )}
            busy={runner.busy}
            onAdd={(userId) =>
              runner.run(async () => {
                await addGroupMember(http, group.id, userId);
                setStatus(null);
                await reload();
              })
            }
          />
        </div>
      ))}
      <form class="inline-form business-new-group" onSubmit={create}>
        <label for={nameId}>New group</label>
        <input
          id={nameId}
          type="text"
          maxLength={100}
          required
          value={name}
          onInput={(event) => setName(event.currentTarget.value)}
        />
        <Button disabled={runner.busy}>Create group</Button>
      </form>
    </section>
  );
}

function AddMember(props: {
  group: Group;
  candidates: readonly OrganisationMember[];
  busy: boolean;
  onAdd(userId: string): Promise<unknown>;
}) {
  const [chosen, setChosen] = useState('');
  const id = `group-add-${useId()}`;
  const submit = (event: Event) => {
    event.preventDefault();
    if (!chosen) return;
    void props.onAdd(chosen).then(() => setChosen(''));
  };
  return (
    <form class="inline-form" onSubmit={submit}>
      <label for={id}>Add</label>
      <select
        id={id}
        value={chosen}
        required
        onChange={(event) => setChosen(event.currentTarget.value)}
      >
        <option value="">Choose someone…</option>
        {props.candidates.map((member) => (
          <option key={member.id} value={member.id}>
            {member.email}
          </option>
        ))}
      </select>
      <Button disabled={props.busy}>{`Add to ${props.group.name}`}</Button>
    </form>
  );
}
