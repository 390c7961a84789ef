import { useState } from 'preact/hooks';
import { SafetyCodePanel } from '../sharing/SafetyCodePanel';
import { Button } from '../ui/Button';
import { TextField } from '../ui/TextField';

/** Comparing the safety code with someone before sharing. */
export function SafetyCodesPanel() {
  const [email, setEmail] = useState('');
  const [shown, setShown] = useState<string | null>(null);
  return (
    <section class="settings-panel" aria-labelledby="safety-codes-heading">
      <h2 id="safety-codes-heading">Safety codes</h2>
      <p>
        Before you share with someone, or they share with you, you can both check you have the right
        person: each of you opens this with the other's email, and you read the 12 words to each
        other.
      </p>
      <form
        class="settings-form settings-inline-form"
        onSubmit={(event) => {
          event.preventDefault();
          setShown(email.trim());
        }}
      >
        <TextField label="Their email" type="email" value={email} onValue={setEmail} required />
        <Button>Show safety code</Button>
      </form>
      {shown && <SafetyCodePanel email={shown} onClose={() => setShown(null)} />}
    </section>
  );
}
