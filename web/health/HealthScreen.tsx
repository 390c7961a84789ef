import type { ComponentChildren } from 'preact';
import { AppShell } from '../ui/AppShell';
import type { CheckedRow, HealthResult, ItemHealth } from '../core/health';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { breachServiceWebAddress } from './rangeService';
import { useHealthCheck, type HealthCheckSeams, type Progress } from './useHealthCheck';
import './health.css';

const count = new Intl.NumberFormat('en-ZA');
const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

interface Finding {
  title: string;
  finds: (health: ItemHealth) => boolean;
  says: (health: ItemHealth) => string;
}

const findings: Finding[] = [
  {
    title: 'Breached',
    finds: (health) => (health.breaches ?? 0) > 0,
    says: ({ breaches }) =>
      `seen in ${count.format(breaches!)} ${plural(breaches!, 'breach', 'breaches')} — change it`,
  },
  {
    title: 'Reused',
    finds: (health) => health.reusedWith.length > 0,
    says: ({ reusedWith: { length } }) =>
      `the same password as ${length} ${plural(length, 'other', 'others')}`,
  },
  { title: 'Weak', finds: (health) => health.weak, says: () => 'easy to guess' },
  {
    title: 'Two-factor available',
    finds: (health) => health.missing2fa !== null,
    says: ({ missing2fa }) => `${missing2fa!.name} offers one-time codes`,
  },
];

function summary({ checked, counts }: HealthResult): string {
  return (
    `${checked} ${plural(checked, 'login', 'logins')} checked: ${counts.breached} breached, ` +
    `${counts.reused} reused, ${counts.weak} weak, ${counts.missing2fa} could use two-factor.`
  );
}

function progressText({ done, total }: Progress): string {
  return `Checking ${done} of ${total ?? '…'}…`;
}

function Findings({ result, onOpen }: { result: HealthResult; onOpen: (row: CheckedRow) => void }) {
  const rows = result.rows ?? {};
  return (
    <>
      {findings.map((finding) => {
        const found = Object.entries(result.items).filter(
          ([id, health]) => rows[id] && finding.finds(health),
        );
        if (found.length === 0) return null;
        const heading = `health-${finding.title.replace(/\W+/g, '-').toLowerCase()}`;
        return (
          <section key={finding.title} class="health-section" aria-labelledby={heading}>
            <h2 id={heading}>
              {finding.title} ({found.length})
            </h2>
            <ul>
              {found.map(([id, health]) => {
                const row = rows[id]!;
                return (
                  <li key={id}>
                    <Button variant="link" onClick={() => onOpen(row)}>
                      {row.value.title || '(untitled)'}
                    </Button>
                    {' · '}
                    {[row.place, finding.says(health)].join(' · ')}
                  </li>
                );
              })}
            </ul>
          </section>
        );
      })}
    </>
  );
}

/** The password health check of every sign-in the user can read. */
export function HealthScreen({
  seams,
}: {
  seams?: HealthCheckSeams;
  children?: ComponentChildren;
}) {
  const check = useHealthCheck(seams);
  const { result, progress } = check;
  return (
    <AppShell>
      <div class="health-screen">
        <h1>Password health</h1>
        <p>Checked in this browser. Nothing about your passwords' health is sent to Tessalock.</p>
        {check.hibp ? (
          <label class="health-option">
            <input
              type="checkbox"
              checked={check.breaches}
              disabled={progress !== null}
              onChange={(event) => check.setBreaches(event.currentTarget.checked)}
            />{' '}
            Also look for passwords that appear in known data breaches
          </label>
        ) : (
          <p>Your organisation has turned off checking for breaches.</p>
        )}
        <p class="health-note">
          This asks Have I Been Pwned ({breachServiceWebAddress}) about the first 5 characters of
          each password's SHA-1 fingerprint. The password itself, and the rest of its fingerprint,
          never leave this browser.
        </p>
        <div class="health-actions">
          <Button
            variant="primary"
            type="button"
            disabled={!check.ready || progress !== null}
            onClick={() => void check.run()}
          >
            {result ? 'Check again' : 'Check my passwords'}
          </Button>
          {progress && (
            <span role="status" aria-live="polite">
              {progressText(progress)}
            </span>
          )}
        </div>
        <ProblemLine problem={check.problem} />
        {result && (
          <div class="health-result">
            <p>{summary(result)}</p>
            {result.breachError ? (
              <p class="notice" role="alert">
                Have I Been Pwned could not be reached, so nothing was checked for breaches. Try
                again later.
              </p>
            ) : (
              !result.breachChecked && <p>Breaches were not checked.</p>
            )}
            <Findings result={result} onOpen={check.open} />
          </div>
        )}
      </div>
    </AppShell>
  );
}
