import type { ComponentChildren } from 'preact';
import { useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { publishTenantPolicy, type PolicyRules } from '../core/organisations';
import { Button } from '../ui/Button';
import type { Runner } from '../ui/runner';
import {
  policyForm,
  policyFromForm,
  policyLimits,
  policyProblem,
  policyStatus,
  type PolicyForm,
} from './businessTexts';
import type { LoadedBusiness } from './loadBusiness';

type NumberKey =
  'minLength' | 'minWords' | 'clipClearSeconds' | 'masterPasswordMinScore' | 'maxDevices';

const classes: [PolicyRules['requireClasses'][number], string][] = [
  ['lower', 'a–z'],
  ['upper', 'A–Z'],
  ['digits', '0–9'],
  ['symbols', 'symbols'],
];

/** The signed policy every member's client follows, and a form to sign a new version. */
export function PolicySection({ business, runner }: { business: LoadedBusiness; runner: Runner }) {
  const { http, session, setBusiness } = useApp();
  const current = business.policy;
  const [form, setForm] = useState<PolicyForm>(() => policyForm(current.policy));
  const [status, setStatus] = useState<string | null>(null);
  useEffect(() => setForm(policyForm(current.policy)), [business]);

  const set = (change: Partial<PolicyForm>) => setForm((was) => ({ ...was, ...change }));
  const save = (event: Event) => {
    event.preventDefault();
    void runner.run(async () => {
      if (!session) return;
      setBusiness(await publishTenantPolicy(http, session, business, policyFromForm(form)));
      setStatus('Policy saved and signed.');
    });
  };

  const number = (key: NumberKey, label: string) => {
    const [min, max] = policyLimits[key];
    return (
      <NumberField
        label={label}
        value={form[key]}
        min={min}
        max={max}
        onValue={(value) => set({ [key]: value })}
      />
    );
  };

  return (
    <section class="business-section" aria-labelledby="business-policy">
      <h2 id="business-policy">Policy</h2>
      <p>
        {'Signed with the organisation key and followed by every member’s Tessalock. '}
        {policyStatus(current.source, current.policy.version)}
      </p>
      {current.problem && (
        <p class="problem-line" role="alert">
          {policyProblem(current.problem)}
        </p>
      )}
      {status && (
        <p class="notice" role="status">
          {status}
        </p>
      )}
      <form class="business-policy" onSubmit={save}>
        {number('minLength', 'Generated passwords: at least this many characters')}
        {number('minWords', 'Generated passphrases: at least this many words')}
        <fieldset class="business-classes">
          <legend>Generated passwords must include</legend>
          {classes.map(([name, label]) => (
            <Check
              key={name}
              checked={form.requireClasses.includes(name)}
              onValue={(on) =>
                set({
                  requireClasses: classes
                    .map(([each]) => each)
                    .filter((each) => (each === name ? on : form.requireClasses.includes(each))),
                })
              }
            >
              {label}
            </Check>
          ))}
        </fieldset>
        {number('clipClearSeconds', 'Clear the clipboard after (seconds, 10–300)')}
        {number(
          'masterPasswordMinScore',
          'Master password strength needed when changing it (0 = any, 4 = strongest)',
        )}
        <Check checked={form.hibp} onValue={(hibp) => set({ hibp })}>
          {' Members may check passwords against known breaches'}
        </Check>
        <Check checked={form.exportAllowed} onValue={(exportAllowed) => set({ exportAllowed })}>
          {' Members may export their vaults'}
        </Check>
        {number('maxDevices', 'Most devices per member (empty = no limit)')}
        <Button variant="primary" disabled={runner.busy || !business.signing} busy={runner.busy}>
          Save policy
        </Button>
      </form>
    </section>
  );
}

function NumberField(props: {
  label: string;
  value: string;
  min: number;
  max: number;
  onValue(value: string): void;
}) {
  const id = `policy-${useId()}`;
  return (
    <div class="field">
      <label for={id}>{props.label}</label>
      <input
        id={id}
        type="number"
        inputMode="numeric"
        min={props.min}
        max={props.max}
        step={1}
        value={props.value}
        onInput={(event) => props.onValue(event.currentTarget.value)}
      />
    </div>
  );
}

function Check(props: {
  checked: boolean;
  onValue(on: boolean): void;
  children: ComponentChildren;
}) {
  return (
    <label class="business-check">
      <input
        type="checkbox"
        checked={props.checked}
        onChange={(event) => props.onValue(event.currentTarget.checked)}
      />
      {props.children}
    </label>
  );
}
