import { Button } from '../ui/Button';

export interface PhoneWaitProps {
  /** The bold first line. */
  title: string;
  /** The matching number the phone will offer, when the request has one. */
  number?: number | null;
  onCancel(): void;
}

/** What the page shows while a phone request waits for its answer. */
export function PhoneWait({ title, number, onCancel }: PhoneWaitProps) {
  return (
    <div class="phone-wait" role="status" aria-live="polite">
      <p>
        <strong>{title}</strong>
      </p>
      {number !== undefined && number !== null && (
        <p>
          Pick <strong>{number}</strong> when your phone asks.
        </p>
      )}
      <Button variant="link" onClick={onCancel}>
        Cancel
      </Button>
    </div>
  );
}
