import { useCallback, useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { AppShell } from '../ui/AppShell';
import {
  createTenantKeys,
  listTenantMembers,
  type OrganisationMember,
} from '../core/organisations';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { useRunner } from '../ui/runner';
import { GroupsSection } from './GroupsSection';
import { loadQuietly } from './loadQuietly';
import type { LoadedBusiness } from './loadBusiness';
import { MembersSection } from './MembersSection';
import { PolicySection } from './PolicySection';
import { RecoverySection } from './RecoverySection';
import { TeamActivitySection } from './TeamActivitySection';
import './business.css';

/** The organisation's key, members, policy, groups and activity, for administrators. */
export function BusinessScreen() {
  const app = useApp();
  const { http, session, setBusiness } = app;
  const business = app.business as LoadedBusiness | null;
  const runner = useRunner(app);
  const [members, setMembers] = useState<OrganisationMember[] | null>(null);
  const admin = session?.me.role === 'admin';
  const tenant = business?.tenant ?? null;

  const reloadMembers = useCallback(async () => {
    if (!session || !business?.tenant) return;
    setMembers(await listTenantMembers(http, session, business));
  }, [http, session, business]);
  useEffect(() => {
    if (admin) loadQuietly(runner, app, reloadMembers);
  }, [reloadMembers]);

  const setUp = () =>
    runner.run(async () => {
      if (session) setBusiness(await createTenantKeys(http, session));
    });

  let body;
  if (!admin) body = <p>Only an admin can change these settings.</p>;
  else if (!business && app.businessProblem)
    body = (
      <>
        <ProblemLine problem={app.businessProblem} />
        <Button onClick={app.reloadBusiness}>Try again</Button>
      </>
    );
  else if (!business) body = <p>Loading…</p>;
  else if (!tenant)
    body = (
      <section class="business-section" aria-labelledby="business-setup">
        <h2 id="business-setup" class="sr-only">
          Set up business features
        </h2>
        <p>
          Business features give your organisation a key of its own. With it you can vouch for your
          colleagues’ keys, so they share with each other without comparing safety codes; set a
          policy every member’s Tessalock follows; and share folders with groups.
        </p>
        <p>
          The key is made in this browser and locked to each admin’s own key. Tessalock never holds
          it. A household does not need this.
        </p>
        <Button
          type="button"
          variant="primary"
          disabled={runner.busy}
          busy={runner.busy}
          onClick={() => void setUp()}
        >
          Set up business features
        </Button>
      </section>
    );
  else if (tenant.keyChanged)
    body = (
      <p class="problem-line" role="alert">
        The organisation key Tessalock is showing is not the one this account trusted before.
        Nothing it signs is trusted until this is resolved: talk to the other admins before doing
        anything else.
      </p>
    );
  else
    body = (
      <>
        {!business.signing && (
          <p class="notice" role="status">
            This account does not hold the organisation key, so it can look but not sign. Another
            admin can hand it over.
          </p>
        )}
        <MembersSection
          business={business}
          members={members}
          runner={runner}
          reload={reloadMembers}
        />
        <PolicySection business={business} runner={runner} />
        <RecoverySection
          business={business}
          members={members}
          runner={runner}
          reload={reloadMembers}
        />
        <GroupsSection members={members ?? []} runner={runner} />
        <TeamActivitySection members={members ?? []} runner={runner} />
      </>
    );

  return (
    <AppShell current="business">
      <div class="business-screen">
        <h1>Business</h1>
        <ProblemLine problem={runner.problem} />
        {body}
      </div>
    </AppShell>
  );
}
