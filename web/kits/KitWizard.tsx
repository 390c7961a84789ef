import { useEffect, useRef, useState } from 'preact/hooks';
import './kits.css';
import { downloadBytes } from '../pageKit/downloadBytes';
import type { Session } from '../core/account';
import { hostOrigin, type ServiceClient } from '../core/api';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import { Problem, useRunner } from '../ui/runner';
import { TextField } from '../ui/TextField';
import { HOLDER_NAME_NEEDED, issueKit } from './issue';
import { KitHowItWorks, PeopleNeeded } from './KitHowItWorks';
import { KitPages } from './KitPages';
import { kitPdfs } from './pdf';
import { kitPreset, kitPresets, type KitPreset } from './presets';
import type { PrintableKit } from './printable';

type Step = 'scheme' | 'holders' | 'print' | 'confirm' | 'done';

export interface KitWizardProps {
  http: ServiceClient;
  session: Pick<Session, 'me' | 'vmk'>;
  onDone(result: { m: number; n: number; delayDays: number }): void;
  reissue?: boolean;
  /** Saves one file; answers its saved name or path, or nothing when it was not saved. */
  download?: (name: string, type: string, bytes: Uint8Array) => Promise<string | undefined>;
  origin?: string;
}

const DOWNLOAD_GAP_MS = 500;
const WAITING_LABELS: [number, string][] = [
  [3, '3 days'],
  [7, '7 days (recommended)'],
  [14, '14 days'],
  [30, '30 days'],
];

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** Makes an emergency kit and sees it onto paper; the parts live only in this component. */
export function KitWizard({
  http,
  session,
  onDone,
  reissue = false,
  download = downloadBytes,
  origin = hostOrigin(),
}: KitWizardProps) {
  const [step, setStep] = useState<Step>('scheme');
  const [preset, setPreset] = useState<KitPreset>(kitPreset('2of3'));
  const [delayDays, setDelayDays] = useState(preset.delayDays);
  const [holders, setHolders] = useState(preset.holders);
  const [acknowledged, setAcknowledged] = useState(false);
  const [kit, setKit] = useState<PrintableKit | null>(null);
  const [ticked, setTicked] = useState<number[]>([]);
  const runner = useRunner();
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const choose = (id: string) => {
    const next = kitPreset(id);
    setPreset(next);
    setDelayDays(next.delayDays);
    setHolders(next.holders);
    setAcknowledged(false);
  };

  /** Saves the files half a second apart and names any that could not be saved. */
  const downloadAll = async (printable: PrintableKit) => {
    const missed: string[] = [];
    const files = kitPdfs(printable, origin);
    for (const [i, file] of files.entries()) {
      if (i > 0) await pause(DOWNLOAD_GAP_MS);
      if (!mounted.current) return;
      const saved = await download(file.name, 'application/pdf', file.bytes);
      if (!saved) missed.push(file.name);
    }
    if (missed.length && mounted.current) {
      runner.setProblem(`These files could not be saved: ${missed.join(', ')}`);
    }
  };

  const make = () =>
    void runner
      .run(async () => {
        if (holders.length !== preset.n || holders.some((name) => name.trim() === '')) {
          throw new Problem(HOLDER_NAME_NEEDED);
        }
        return issueKit(http, session, {
          m: preset.m,
          n: preset.n,
          delayDays: preset.delayDays > 0 ? delayDays : 0,
          holders,
        });
      })
      .then((printable) => {
        if (!printable || !mounted.current) return;
        setKit(printable);
        setTicked([]);
        setStep('print');
        void downloadAll(printable);
      });

  const finish = () => {
    if (!kit) return;
    const result = { m: kit.m, n: kit.n, delayDays: kit.delayDays };
    setKit(null);
    setStep('done');
    onDone(result);
  };

  if (step === 'scheme') {
    return (
      <form
        class="kit-wizard"
        onSubmit={(event) => {
          event.preventDefault();
          setStep('holders');
        }}
      >
        <h2>If you can't open your vault, who can?</h2>
        {reissue && (
          <p class="notice">
            Issuing a new kit makes every part of your old kit useless, and cancels any emergency
            unlock in progress.
          </p>
        )}
        <KitHowItWorks serviceAddress={origin} />
        <fieldset>
          <legend>Choose your emergency kit</legend>
          {kitPresets.map((choice) => (
            <label class="kit-scheme" key={choice.id}>
              <input
                type="radio"
                name="kit-scheme"
                value={choice.id}
                checked={choice.id === preset.id}
                onChange={() => choose(choice.id)}
              />
              <span class="kit-scheme-title">{choice.title}</span>
              {choice.recommended && <span class="badge">Recommended</span>}
              <PeopleNeeded m={choice.m} n={choice.n} label={choice.need} />
              <span class="kit-scheme-blurb">{choice.blurb}</span>
            </label>
          ))}
          <div class="kit-scheme kit-scheme-note">
            <span class="kit-scheme-title">A partner with their own Tessalock account</span>
            <span class="badge">Add later</span>
            <span class="kit-scheme-blurb">
              No paper at all: your partner asks for access, and you get a number of days to say no.
              It works alongside any kit above, and needs their account to exist first, so you set
              it up afterwards in Settings, under Nominated partner.
            </span>
          </div>
        </fieldset>
        {preset.warning &&
          (preset.strong ? (
            <p class="problem-line" role="alert">
              {preset.warning}
            </p>
          ) : (
            <p class="notice">{preset.warning}</p>
          ))}
        {preset.delayDays > 0 && (
          <fieldset>
            <legend>Waiting period</legend>
            {WAITING_LABELS.map(([days, label]) => (
              <label key={days}>
                <input
                  type="radio"
                  name="kit-waiting"
                  value={days}
                  checked={delayDays === days}
                  onChange={() => setDelayDays(days)}
                />{' '}
                {label}
              </label>
            ))}
            <p class="field-hint">
              You are emailed straight away and can stop it with one click during this time.
            </p>
          </fieldset>
        )}
        {preset.strong && (
          <label>
            <input
              type="checkbox"
              checked={acknowledged}
              onChange={(event) => setAcknowledged(event.currentTarget.checked)}
            />{' '}
            I understand there will be no chance to stop an unlock.
          </label>
        )}
        <div class="actions">
          <Button variant="primary" disabled={preset.strong && !acknowledged}>
            Next
          </Button>
        </div>
      </form>
    );
  }

  if (step === 'holders') {
    return (
      <form
        class="kit-wizard"
        onSubmit={(event) => {
          event.preventDefault();
          make();
        }}
      >
        <h2>Who will hold the parts?</h2>
        <p>
          Each person gets one printed page. Use names you will recognise later: Tessalock keeps the
          names, so Settings can show who holds which part. It never keeps the parts.
        </p>
        <p class="field-hint">
          Give each part to a different person or place. Two parts in one drawer are as good as one
          key left lying around.
        </p>
        <ProblemLine problem={runner.problem} />
        {holders.map((holder, i) => (
          <TextField
            key={i}
            label={`Who holds part ${i + 1}`}
            value={holder}
            required
            maxLength={80}
            onValue={(value) =>
              setHolders((current) => current.map((old, at) => (at === i ? value : old)))
            }
          />
        ))}
        <div class="actions">
          <Button type="button" onClick={() => setStep('scheme')}>
            Back
          </Button>
          <Button variant="primary" busy={runner.busy} busyLabel="Making the kit…">
            Make the kit
          </Button>
        </div>
      </form>
    );
  }

  if (!kit) return null;

  if (step === 'print') {
    return (
      <div class="kit-wizard kit-print">
        <div class="kit-print-controls">
          <h2>Print your emergency kit</h2>
          <p class="notice">
            <strong>This is the only time these pages are shown.</strong> Tessalock does not keep a
            copy and cannot print them again. If you lose them, you can make a new kit in Settings,
            which cancels this one.
          </p>
          <p>
            {kit.n} PDFs, one for each person and named with their name, have been downloaded to
            this device. Print them now, or keep them to print later. Give each page to the person
            named on it, in a sealed envelope if you like. Each page tells its holder what it is and
            what to do.
          </p>
          <ProblemLine problem={runner.problem} />
          <div class="actions">
            <Button
              type="button"
              onClick={() => {
                runner.setProblem(null);
                void downloadAll(kit);
              }}
            >
              Download the {kit.n} PDFs again
            </Button>
            <Button type="button" onClick={() => window.print()}>
              Print the kit
            </Button>
            <Button type="button" variant="primary" onClick={() => setStep('confirm')}>
              I have printed it
            </Button>
          </div>
        </div>
        <KitPages kit={kit} origin={origin} />
      </div>
    );
  }

  return (
    <form
      class="kit-wizard"
      onSubmit={(event) => {
        event.preventDefault();
        finish();
      }}
    >
      <h2>Check each part is safe</h2>
      <p>
        Tick each part once it is printed and with its holder, or put away safely until you can hand
        it over.
      </p>
      {kit.parts.map((part) => (
        <label key={part.x}>
          <input
            type="checkbox"
            checked={ticked.includes(part.x)}
            onChange={(event) =>
              setTicked(
                event.currentTarget.checked
                  ? [...ticked, part.x]
                  : ticked.filter((x) => x !== part.x),
              )
            }
          />{' '}
          Part {part.x} is printed and will go to {part.holder}
        </label>
      ))}
      <div class="actions">
        <Button type="button" onClick={() => setStep('print')}>
          Back to the pages
        </Button>
        <Button variant="primary" disabled={ticked.length !== kit.n}>
          Finish
        </Button>
      </div>
    </form>
  );
}
