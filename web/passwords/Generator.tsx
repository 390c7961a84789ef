import { useEffect, useId, useRef, useState } from 'preact/hooks';
import { passphraseWordsRange, passwordLengthRange } from '../core/generator';
import type { GeneratorPolicyInput } from '../core/generator';
import { Button } from '../ui/Button';
import { ProblemLine } from '../ui/ProblemLine';
import './generator.css';
import {
  bitsLine,
  generatorDefaults,
  generatorProblem,
  generateWith,
  separatorChoices,
  type Generated,
  type GeneratorSettings,
} from './generatorSettings';

export interface GeneratorProps {
  onUse(value: string): void;
  onClose(): void;
  /** The organisation's minimums; none without a policy. */
  policy?: GeneratorPolicyInput | undefined;
}

type Flag = 'lower' | 'upper' | 'digits' | 'symbols' | 'avoidLookAlikes';
const flags: readonly { key: Flag; label: string }[] = [
  { key: 'lower', label: 'a–z' },
  { key: 'upper', label: 'A–Z' },
  { key: 'digits', label: '0–9' },
  { key: 'symbols', label: 'Symbols' },
  { key: 'avoidLookAlikes', label: 'Avoid look-alikes (l, 1, O, 0)' },
];

const focusable =
  'button:not(:disabled), input:not(:disabled), select:not(:disabled), a[href], [tabindex="0"]';

/** Tab and Shift+Tab go round the dialog's controls instead of leaving it. */
function keepFocusInside(event: KeyboardEvent, dialog: HTMLElement | null): void {
  const controls = [...(dialog?.querySelectorAll<HTMLElement>(focusable) ?? [])];
  const first = controls[0];
  const last = controls.at(-1);
  if (!first || !last) return;
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === dialog)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

const policyPart = (policy: GeneratorPolicyInput | undefined): GeneratorPolicyInput => ({
  requireClasses: policy?.requireClasses ?? [],
  minLength: policy?.minLength ?? 0,
  minWords: policy?.minWords ?? 0,
});

/** The dialog that makes a password or a passphrase for the item editor. */
export function Generator({ onUse, onClose, policy }: GeneratorProps) {
  const id = useId();
  const [settings, setSettings] = useState<GeneratorSettings>({ ...generatorDefaults });
  const [result, setResult] = useState<Generated | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [round, setRound] = useState(0);
  const dialog = useRef<HTMLDivElement>(null);
  const rules = policyPart(policy);
  const policyKey = JSON.stringify(rules);

  useEffect(() => {
    const returnTo = document.activeElement as HTMLElement | null;
    dialog.current?.focus();
    return () => returnTo?.focus?.();
  }, []);

  useEffect(() => {
    let current = true;
    generateWith(settings, rules).then(
      (made) => {
        if (!current) return;
        setResult(made);
        setProblem(null);
      },
      (failure: unknown) => {
        if (!current) return;
        setResult(null);
        setProblem(generatorProblem(failure));
      },
    );
    return () => {
      current = false;
    };
  }, [settings, round, policyKey]);

  const change = (update: Partial<GeneratorSettings>) =>
    setSettings((old) => ({ ...old, ...update }));
  const number = (event: Event) => Number((event.currentTarget as HTMLInputElement).value);

  return (
    <div
      class="generator-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        class="generator"
        role="dialog"
        aria-modal="true"
        aria-label="Generate a password"
        tabIndex={-1}
        ref={dialog}
        onKeyDown={(event) => {
          if (event.key === 'Tab') return keepFocusInside(event, dialog.current);
          if (event.key !== 'Escape') return;
          event.preventDefault();
          event.stopPropagation();
          onClose();
        }}
      >
        <fieldset>
          <legend>Generate a password</legend>
          <div class="generator-modes" role="radiogroup" aria-label="Kind of password">
            <label>
              <input
                type="radio"
                name={`${id}-mode`}
                checked={settings.mode === 'password'}
                onChange={() => change({ mode: 'password' })}
              />{' '}
              Random characters
            </label>
            <label>
              <input
                type="radio"
                name={`${id}-mode`}
                checked={settings.mode === 'passphrase'}
                onChange={() => change({ mode: 'passphrase' })}
              />{' '}
              Words
            </label>
          </div>
          {settings.mode === 'password' ? (
            <>
              <div class="field">
                <label for={`${id}-length`}>Length: {settings.length}</label>
                <input
                  id={`${id}-length`}
                  type="range"
                  min={passwordLengthRange.min}
                  max={passwordLengthRange.max}
                  value={settings.length}
                  onInput={(event) => change({ length: number(event) })}
                />
              </div>
              <div class="generator-flags">
                {flags.map((flag) => (
                  <label key={flag.key}>
                    <input
                      type="checkbox"
                      checked={settings[flag.key]}
                      onChange={(event) => change({ [flag.key]: event.currentTarget.checked })}
                    />{' '}
                    {flag.label}
                  </label>
                ))}
              </div>
            </>
          ) : (
            <>
              <div class="field">
                <label for={`${id}-words`}>Words: {settings.words}</label>
                <input
                  id={`${id}-words`}
                  type="range"
                  min={passphraseWordsRange.min}
                  max={passphraseWordsRange.max}
                  value={settings.words}
                  onInput={(event) => change({ words: number(event) })}
                />
              </div>
              <div class="field">
                <label for={`${id}-separator`}>Between words</label>
                <select
                  id={`${id}-separator`}
                  value={settings.separator}
                  onChange={(event) => change({ separator: event.currentTarget.value })}
                >
                  {separatorChoices.map((choice) => (
                    <option key={choice.label} value={choice.value}>
                      {choice.label}
                    </option>
                  ))}
                </select>
              </div>
              <div class="generator-flags">
                <label>
                  <input
                    type="checkbox"
                    checked={settings.capitalise}
                    onChange={(event) => change({ capitalise: event.currentTarget.checked })}
                  />{' '}
                  Capitalise
                </label>
                <label>
                  <input
                    type="checkbox"
                    checked={settings.addNumber}
                    onChange={(event) => change({ addNumber: event.currentTarget.checked })}
                  />{' '}
                  Add a digit
                </label>
              </div>
            </>
          )}
        </fieldset>
        <ProblemLine problem={problem} />
        {result && (
          <div class="generator-result">
            <output class="generator-value secret" aria-label="Generated password">
              {result.value}
            </output>
            <p class="field-hint" aria-live="polite">
              {bitsLine(result.bits)}
            </p>
          </div>
        )}
        <div class="button-row">
          <Button type="button" onClick={() => setRound((n) => n + 1)}>
            Another
          </Button>
          <Button
            type="button"
            variant="primary"
            disabled={!result}
            onClick={() => result && onUse(result.value)}
          >
            Use this password
          </Button>
          <Button type="button" onClick={onClose}>
            Close
          </Button>
        </div>
      </div>
    </div>
  );
}
