import { useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import {
  certifyMembers,
  offboardMember,
  revokeMemberShares,
  type FailedRekey,
  type OrganisationMember,
} from '../core/organisations';
import { Button } from '../ui/Button';
import type { Runner } from '../ui/runner';
import {
  allRekeyedNotice,
  certifiedNotice,
  certifyLabel,
  failedRekeysProblem,
  offboardedNotice,
} from './businessTexts';
import type { LoadedBusiness } from './loadBusiness';

interface Unfinished {
  userId: string;
  email: string;
  failed: FailedRekey[];
}

const badgeOf = (member: OrganisationMember): string =>
  member.certified ? 'certified' : member.waiting ? 'waiting to sign in' : 'not certified';

/** Who is in the organisation: certifying their keys and offboarding them. */
export function MembersSection({
  business,
  members,
  runner,
  reload,
}: {
  business: LoadedBusiness;
  members: OrganisationMember[] | null;
  runner: Runner;
  reload(): Promise<void>;
}) {
  const { http, session } = useApp();
  const [status, setStatus] = useState<string | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [unfinished, setUnfinished] = useState<Unfinished | null>(null);
  const uncertified = (members ?? []).filter((member) => !member.certified).length;

  const certify = () =>
    runner.run(async () => {
      if (!session) return;
      setStatus(certifiedNotice(await certifyMembers(http, session, business)));
      await reload();
    });

  const offboard = (member: OrganisationMember) =>
    runner.run(async () => {
      if (!session) return;
      const result = await offboardMember(http, session, member.id);
      setAsking(null);
      setStatus(offboardedNotice(member.email, result));
      setUnfinished(
        result.failed.length
          ? { userId: member.id, email: member.email, failed: result.failed }
          : null,
      );
      await reload();
    });

  const tryAgain = (left: Unfinished) =>
    runner.run(async () => {
      if (!session) return;
      const { failed } = await revokeMemberShares(http, session, left.userId, left.failed);
      if (failed.length) {
        setUnfinished({ ...left, failed });
      } else {
        setUnfinished(null);
        setStatus(allRekeyedNotice(left.email));
      }
    });

  return (
    <section class="business-section" aria-labelledby="business-members">
      <h2 id="business-members">Members</h2>
      <p>
        Certifying signs a member’s keys with the organisation key. Colleagues then trust those keys
        without comparing safety codes. A member is checked against the key this browser saw for
        them before, so a key that changed is refused.
      </p>
      {status && (
        <p class="notice" role="status">
          {status}
        </p>
      )}
      {unfinished && (
        <div class="business-unfinished">
          <p class="problem-line" role="alert">
            {failedRekeysProblem(
              unfinished.email,
              unfinished.failed.map((each) => each.name),
            )}
          </p>
          <Button type="button" disabled={runner.busy} onClick={() => void tryAgain(unfinished)}>
            Try again
          </Button>
        </div>
      )}
      <ul class="business-list">
        {(members ?? []).map((member) => (
          <li key={member.id}>
            <span class="business-name" title={member.email}>
              {member.email} ({member.role})
            </span>{' '}
            <span class={`badge${member.certified ? ' badge-good' : ''}`}>{badgeOf(member)}</span>
            {member.recovery && (
              <>
                {' '}
                <span class="badge">recovery on</span>
              </>
            )}
            {!member.self &&
              (asking === member.id ? (
                <span class="business-confirm">
                  {` Offboard ${member.email}? Their shares, groups, shared vaults and devices go; their own vault stays theirs.`}{' '}
                  <Button
                    type="button"
                    variant="danger"
                    disabled={runner.busy}
                    onClick={() => void offboard(member)}
                  >
                    Yes, offboard
                  </Button>{' '}
                  <Button type="button" onClick={() => setAsking(null)}>
                    Keep
                  </Button>
                </span>
              ) : (
                <>
                  {' '}
                  <Button
                    variant="link"
                    aria-label={`Offboard ${member.email}`}
                    disabled={runner.busy}
                    onClick={() => setAsking(member.id)}
                  >
                    Offboard
                  </Button>
                </>
              ))}
          </li>
        ))}
      </ul>
      {business.signing && uncertified > 0 && (
        <Button type="button" disabled={runner.busy} onClick={() => void certify()}>
          {certifyLabel(uncertified)}
        </Button>
      )}
    </section>
  );
}
