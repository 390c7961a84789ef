import { useCallback, useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../app/AppContext';
import type { SessionMe } from '../core/account';
import type { CookieClient } from '../core/api';
import { formatMediumDate } from '../core/dates';
import {
  householdRoles,
  invite,
  listInvites,
  listMembers,
  roleLabels,
  rolesInvitableBy,
  setMemberRole,
  withdrawInvite,
  type HouseholdInvite,
  type HouseholdMember,
  type HouseholdRole,
} from '../core/household';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';
import './household.css';

/** The household: its members and their roles (for admins), invitations and who is yet to join. */
export function HouseholdPanel() {
  const { http, session, expired } = useApp();
  const me = session?.me;
  const roles = rolesInvitableBy(me?.role ?? '');
  // Only someone who may invite somebody has anything to do here.
  if (!me || roles.length === 0) return null;
  return <Household http={http} me={me} roles={roles} expired={expired} />;
}

function Household({
  http,
  me,
  roles,
  expired,
}: {
  http: CookieClient;
  me: SessionMe;
  roles: readonly HouseholdRole[];
  expired(): void;
}) {
  const admin = me.role === 'admin';
  const { busy, problem, run } = useRunner({ expired });
  const [invites, setInvites] = useState<HouseholdInvite[]>([]);
  const [members, setMembers] = useState<HouseholdMember[]>([]);
  const [email, setEmail] = useState('');
  const [as, setAs] = useState<HouseholdRole>(roles[0]!);
  const [notice, setNotice] = useState<string | null>(null);
  const formId = useId();

  const reload = useCallback(async () => {
    const [open, people] = await Promise.all([
      listInvites(http),
      admin ? listMembers(http) : Promise.resolve([]),
    ]);
    setInvites(open);
    setMembers(people);
  }, [http, admin]);

  useEffect(() => {
    void run(reload);
  }, [reload]);

  /** Every action clears the lines above, runs alone, and reloads the lists when it succeeds. */
  const act = (action: () => Promise<void>) => {
    setNotice(null);
    return run(async () => {
      await action();
      await reload();
    });
  };

  const send = (event: Event) => {
    event.preventDefault();
    void act(async () => {
      const sent = await invite(http, email.trim(), as);
      setEmail('');
      setNotice(`Invitation sent to ${sent.email}. The link works once, for 7 days.`);
    });
  };

  return (
    <section class="settings-panel household" aria-labelledby="household-heading">
      <h2 id="household-heading">Household</h2>
      <ProblemLine problem={problem} />
      {notice && <p role="status">{notice}</p>}
      {admin && members.length > 0 && (
        <ul class="household-list" aria-label="Members">
          {members.map((member) => (
            <MemberLine
              key={member.id}
              member={member}
              self={member.id === me.id}
              busy={busy}
              onRole={(role) => act(() => setMemberRole(http, member.id, role))}
            />
          ))}
        </ul>
      )}
      <form class="household-form" onSubmit={send}>
        <TextField
          label="Invite by email"
          type="email"
          autoComplete="off"
          required
          value={email}
          onValue={setEmail}
          disabled={busy}
        />
        <div class="field">
          <label for={`${formId}-as`}>As</label>
          <select
            id={`${formId}-as`}
            value={as}
            disabled={busy}
            onChange={(event) => setAs(event.currentTarget.value as HouseholdRole)}
          >
            {roles.map((role) => (
              <option key={role} value={role}>
                {roleLabels[role]}
              </option>
            ))}
          </select>
        </div>
        <Button variant="primary" disabled={busy}>
          Send invitation
        </Button>
      </form>
      {invites.length > 0 && (
        <>
          <h3>Waiting to join</h3>
          <ul class="household-list">
            {invites.map((open) => (
              <li key={open.id}>
                <span id={`invite-${open.id}`}>
                  {open.email} ({open.role}), until {formatMediumDate(open.expiresAt)}
                </span>
                {(admin || open.invitedBy === me.id) && (
                  <Button
                    type="button"
                    disabled={busy}
                    aria-describedby={`invite-${open.id}`}
                    onClick={() => void act(() => withdrawInvite(http, open.id))}
                  >
                    Withdraw
                  </Button>
                )}
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

function MemberLine({
  member,
  self,
  busy,
  onRole,
}: {
  member: HouseholdMember;
  self: boolean;
  busy: boolean;
  onRole(role: HouseholdRole): void;
}) {
  const id = `role-${useId()}`;
  return (
    <li>
      <span>
        {member.email} {member.pending && "(hasn't finished signing up) "}
        {self && `(${member.role}, you)`}
      </span>
      {!self && (
        <span class="household-role">
          <label for={id}>Role</label>
          <select
            id={id}
            aria-label={`Role of ${member.email}`}
            value={member.role}
            disabled={busy}
            onChange={(event) => onRole(event.currentTarget.value as HouseholdRole)}
          >
            {householdRoles.map((role) => (
              <option key={role} value={role}>
                {role}
              </option>
            ))}
          </select>
        </span>
      )}
    </li>
  );
}
