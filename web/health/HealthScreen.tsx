import type { ComponentChildren } from 'preact';
import { useCallback, useMemo, useRef } from 'preact/hooks';
import { AppShell } from '../ui/AppShell';
import type { CheckedRow, HealthResult, ItemHealth } from '../core/health';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { entryPlace, rowStyle, useWindowedList } from '../ui/useWindowedList';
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

/** A row's usual height: one line of text. Rows are measured once drawn. */
const ROW_HEIGHT = 32;

interface Found {
  id: string;
  row: CheckedRow;
  health: ItemHealth;
}

interface FindingRowProps {
  found: Found;
  finding: Finding;
  index: number;
  count: number;
  offset: number;
  tabbable: boolean;
  measure: (node: Element | null) => void;
  onOpen: (row: CheckedRow) => void;
}

function FindingRow({
  found: { row, health },
  finding,
  index,
  count,
  offset,
  tabbable,
  measure,
  onOpen,
}: FindingRowProps) {
  return (
    <li ref={measure} {...entryPlace(index, index, count, rowStyle(offset, 0, 1, 0))}>
      <Button variant="link" tabIndex={tabbable ? 0 : -1} onClick={() => onOpen(row)}>
        {row.value.title || '(untitled)'}
      </Button>
      {' · '}
      {[row.place, finding.says(health)].join(' · ')}
    </li>
  );
}

/** One finding's sign-ins, of which only those on screen are drawn. */
function FindingSection({
  finding,
  found,
  onOpen,
}: {
  finding: Finding;
  found: Found[];
  onOpen: (row: CheckedRow) => void;
}) {
  const list = useWindowedList<HTMLUListElement>({
    count: found.length,
    rowHeight: ROW_HEIGHT,
    getKey: useCallback((index: number) => found[index]!.id, [found]),
  });
  // Rows keep the same handler from one drawing to the next.
  const latest = useRef(onOpen);
  latest.current = onOpen;
  const open = useCallback((row: CheckedRow) => latest.current(row), []);
  const heading = `health-${finding.title.replace(/\W+/g, '-').toLowerCase()}`;
  return (
    <section class="health-section" aria-labelledby={heading}>
      <h2 id={heading}>
        {finding.title} ({found.length})
      </h2>
      <ul
        ref={list.listRef}
        aria-labelledby={heading}
        style={`height:${list.totalSize}px`}
        onKeyDown={list.onKeyDown}
        onFocusIn={list.onFocusIn}
      >
        {list.drawn.map(({ index, offset }) => (
          <FindingRow
            key={found[index]!.id}
            found={found[index]!}
            finding={finding}
            index={index}
            count={found.length}
            offset={offset}
            tabbable={index === list.active}
            measure={list.measure}
            onOpen={open}
          />
        ))}
      </ul>
    </section>
  );
}

function Findings({ result, onOpen }: { result: HealthResult; onOpen: (row: CheckedRow) => void }) {
  const sections = useMemo(() => {
    const rows = result.rows ?? {};
    return findings.map((finding) => ({
      finding,
      found: Object.entries(result.items)
        .filter(([id, health]) => rows[id] && finding.finds(health))
        .map(([id, health]) => ({ id, row: rows[id]!, health })),
    }));
  }, [result.items, result.rows]);
  return (
    <>
      {sections.map(({ finding, found }) =>
        found.length === 0 ? null : (
          <FindingSection key={finding.title} finding={finding} found={found} onOpen={onOpen} />
        ),
      )}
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
