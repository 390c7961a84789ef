import { useId, useState } from 'preact/hooks';
import { PasswordField } from '../ui/PasswordField';

/** True when the repeat has been typed and is not the first password. */
export function passwordsDiffer(first: string, repeat: string): boolean {
  return repeat !== '' && repeat !== first;
}

export interface PasswordPairInputProps {
  label: string;
  repeatLabel: string;
  value: string;
  repeat: string;
  onValue(value: string): void;
  onRepeat(value: string): void;
}

/** A new password and its repeat; says when they differ once the repeat is done. */
export function PasswordPairInput({
  label,
  repeatLabel,
  value,
  repeat,
  onValue,
  onRepeat,
}: PasswordPairInputProps) {
  const [repeatLeft, setRepeatLeft] = useState(false);
  const messageId = `pair-${useId()}`;
  const shown = passwordsDiffer(value, repeat) && (repeatLeft || repeat.length >= value.length);
  return (
    <div class="password-pair">
      <PasswordField label={label} value={value} onValue={onValue} required minLength={10} />
      <PasswordField
        label={repeatLabel}
        value={repeat}
        onValue={onRepeat}
        required
        onBlur={() => setRepeatLeft(true)}
        invalid={shown}
        describedBy={shown ? messageId : undefined}
      />
      {shown && (
        <p class="field-problem" id={messageId}>
          The two passwords do not match.
        </p>
      )}
    </div>
  );
}
