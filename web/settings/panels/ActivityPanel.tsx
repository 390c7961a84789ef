import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../../pageKit/AppContext';
import {
  AUDIT_PAGE_SIZE,
  auditLabel,
  isEmergencyEvent,
  listAudit,
  type AuditLogEntry,
} from '../../core/audit';
import { formatDateTime } from '../../core/dates';
import { Button } from '../../ui/Button';
import { Icon } from '../../ui/Icon';
import { ProblemLine } from '../../ui/ProblemLine';
import { useRunner } from '../../ui/runner';

/** The account's activity log, newest first, a page of 200 at a time. */
export function ActivityPanel() {
  const { http, expired } = useApp();
  const runner = useRunner({ expired });
  const [entries, setEntries] = useState<AuditLogEntry[]>([]);
  const [more, setMore] = useState(false);

  const load = async (before?: string) => {
    const page = await runner.run(() => listAudit(http, before));
    if (page === undefined) return;
    setEntries((shown) => (before === undefined ? page : [...shown, ...page]));
    setMore(page.length === AUDIT_PAGE_SIZE);
  };
  useEffect(() => {
    void load();
  }, [http]);

  return (
    <section class="settings-panel" aria-labelledby="activity-heading">
      <h2 id="activity-heading">Activity</h2>
      <ProblemLine problem={runner.problem} />
      <table class="activity-table">
        <tbody>
          {entries.map((entry) => {
            const alarming = isEmergencyEvent(entry);
            return (
              <tr key={entry.id} class={alarming ? 'alarming' : undefined} data-alarming={alarming}>
                <td>{formatDateTime(entry.at)}</td>
                <td>
                  {alarming && <Icon name="alert" />}
                  {auditLabel(entry)}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {more && (
        <Button type="button" disabled={runner.busy} onClick={() => void load(entries.at(-1)!.id)}>
          Older
        </Button>
      )}
    </section>
  );
}
