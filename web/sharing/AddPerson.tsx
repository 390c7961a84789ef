import type { ComponentChildren } from 'preact';
import { useId, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { isCertified } from '../core/organisations';
import { lookupUser, markVerified, type CheckedPerson } from '../core/sharing';
import { loadBusiness, type LoadedBusiness } from '../organisations/loadBusiness';
import { Button } from '../ui/Button';
import { SafetyCodeCheck } from './panelParts';

/** A person ready to be shared with: checked or not, and whether the organisation vouches. */
export type ChosenPerson = CheckedPerson & { certified: boolean };

export interface AddPersonProps {
  /** The verb of the action ("share", "add", …). */
  what: string;
  /** The caller's own control, between the e-mail and "Next". */
  extra?: ComponentChildren;
  busy: boolean;
  run<T>(action: () => Promise<T>): Promise<T | undefined>;
  onPerson(person: ChosenPerson): Promise<unknown>;
}

const capitalised = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

/**
 * Finds a person by e-mail. One the user (or the organisation) checked goes
 * straight on; anyone else is shown the safety code first.
 */
export function AddPerson({ what, extra, busy, run, onPerson }: AddPersonProps) {
  const app = useApp();
  const id = useId();
  const [email, setEmail] = useState('');
  const [pending, setPending] = useState<CheckedPerson | null>(null);

  const organisation = async (): Promise<LoadedBusiness | null> => {
    const known = app.business as LoadedBusiness | null;
    if (known || !app.session) return known;
    const loaded = await loadBusiness(app.http, app.session);
    app.setBusiness(loaded);
    return loaded;
  };

  const handOver = async (person: ChosenPerson) => {
    await onPerson(person);
    setPending(null);
    setEmail('');
  };

  const next = () =>
    run(async () => {
      const session = app.session;
      if (!session) return;
      let person = await lookupUser(app.http, session, email);
      const business = await organisation();
      const certified = await isCertified(business?.tenant ?? undefined, {
        id: person.id,
        publicKey: person.publicKey,
        ...(person.signPublicKey ? { signPublicKey: person.signPublicKey } : {}),
        certificate: person.certificate ?? null,
      });
      if (certified && !person.verified) person = await markVerified(app.http, session, person);
      if (person.verified) await handOver({ ...person, certified });
      else setPending(person);
    });

  const matched = (person: CheckedPerson) =>
    run(async () => {
      if (!app.session) return;
      const verified = await markVerified(app.http, app.session, person);
      await handOver({ ...verified, certified: false });
    });

  const later = (person: CheckedPerson) => run(() => handOver({ ...person, certified: false }));

  return (
    <div class="add-person">
      <form
        class="add-person-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (email.trim()) void next();
        }}
      >
        <div class="field">
          <label for={id}>Their email</label>
          <input
            id={id}
            type="email"
            required
            autocomplete="off"
            value={email}
            disabled={!!pending}
            onInput={(event) => setEmail(event.currentTarget.value)}
          />
        </div>
        {extra}
        <div class="form-actions">
          <Button variant="primary" disabled={busy || !!pending || !email.trim()}>
            Next
          </Button>
        </div>
      </form>
      {pending && (
        <SafetyCodeCheck person={pending}>
          <Button
            type="button"
            variant="primary"
            disabled={busy}
            onClick={() => void matched(pending)}
          >
            The words match — {what}
          </Button>
          <Button type="button" disabled={busy} onClick={() => void later(pending)}>
            {capitalised(what)} now, check later
          </Button>
          <Button type="button" disabled={busy} onClick={() => setPending(null)}>
            Cancel
          </Button>
        </SafetyCodeCheck>
      )}
    </div>
  );
}
