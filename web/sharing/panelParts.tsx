import type { ComponentChildren } from 'preact';
import { useEffect, useId, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { safetyCodeWith, type Person, type ShareAccess } from '../core/sharing';
import { badgeOf, type BadgeFacts } from './personBadge';

/** "They can": what a person may do with what is shared. */
export function AccessSelect({
  access,
  setAccess,
}: {
  access: ShareAccess;
  setAccess: (access: ShareAccess) => void;
}) {
  const id = useId();
  return (
    <div class="field">
      <label for={id}>They can</label>
      <select
        id={id}
        value={access}
        onChange={(event) => setAccess(event.currentTarget.value as ShareAccess)}
      >
        <option value="read">read</option>
        <option value="write">read and change</option>
        <option value="fill">sign in only (password hidden)</option>
      </select>
      {access === 'fill' && (
        <p class="field-hint">
          They can fill and copy the username, but Tessalock does not show them the password. This
          is not encryption: their browser still holds it, and a determined person can get it out.
        </p>
      )}
    </div>
  );
}

export function PersonBadge({ person }: { person: BadgeFacts }) {
  const badge = badgeOf(person);
  return <span class={badge.warning ? 'badge badge-warning' : 'badge'}>{badge.text}</span>;
}

/** The 12 words two people read to each other, then the caller's buttons. */
export function SafetyCodeCheck({
  person,
  children,
}: {
  person: Person;
  children?: ComponentChildren;
}) {
  const { session } = useApp();
  const [words, setWords] = useState<string[] | null>(null);
  useEffect(() => {
    if (!session) return;
    let live = true;
    setWords(null);
    safetyCodeWith(session, person)
      .then((found) => live && setWords(found))
      .catch(() => live && setWords([]));
    return () => {
      live = false;
    };
  }, [session, person.publicKey]);
  return (
    <div class="safety-code" role="group" aria-label={`Safety code with ${person.email}`}>
      <p>
        Read these words to <strong>{person.email}</strong> in person or on the phone (not by email
        or message). They see the same 12 words, in the same order, on their screen.
      </p>
      <ol class="safety-words">
        {(words ?? []).map((word, index) => (
          <li key={index}>{word}</li>
        ))}
      </ol>
      <p>If even one word differs, stop: someone may be pretending to be them.</p>
      {children && <div class="form-actions">{children}</div>}
    </div>
  );
}
