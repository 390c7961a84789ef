import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import {
  listTenantAudit,
  type OrganisationMember,
  type TeamActivityEntry,
} from '../core/organisations';
import { Button } from '../ui/Button';
import type { Runner } from '../ui/runner';
import { activityLine, hasOlder } from './businessTexts';
import { loadQuietly } from './loadQuietly';

/** What members did with items, newest first, a page at a time. */
export function TeamActivitySection({
  members,
  runner,
}: {
  members: readonly OrganisationMember[];
  runner: Runner;
}) {
  const app = useApp();
  const { http } = app;
  const [entries, setEntries] = useState<TeamActivityEntry[] | null>(null);
  const [more, setMore] = useState(false);
  const emails = new Map(members.map((member) => [member.id, member.email]));

  const fetchPage = async (before?: string) => {
    const page = await listTenantAudit(http, before === undefined ? {} : { before });
    setEntries((shown) => [...(before === undefined ? [] : (shown ?? [])), ...page]);
    setMore(hasOlder(page));
  };
  useEffect(() => loadQuietly(runner, app, () => fetchPage()), [http]);

  return (
    <section class="business-section" aria-labelledby="business-activity">
      <h2 id="business-activity">Team activity</h2>
      {entries?.length === 0 && <p>Nothing yet.</p>}
      {entries && entries.length > 0 && (
        <ul class="business-activity">
          {entries.map((entry) => (
            <li key={entry.id}>{activityLine(entry, emails)}</li>
          ))}
        </ul>
      )}
      {more && entries && (
        <Button
          variant="link"
          disabled={runner.busy}
          onClick={() => void runner.run(() => fetchPage(entries.at(-1)?.id))}
        >
          Older
        </Button>
      )}
    </section>
  );
}
