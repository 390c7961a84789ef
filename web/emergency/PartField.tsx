import { useId } from 'preact/hooks';

export interface PartFieldProps {
  label: string;
  value: string;
  onValue(value: string): void;
  rows: number;
}

/** A key part as printed: forty words or the code under them; never completed or spell-checked. */
export function PartField({ label, value, onValue, rows }: PartFieldProps) {
  const id = `part-${useId()}`;
  return (
    <div class="field">
      <label for={id}>{label}</label>
      <textarea
        id={id}
        class="part-field"
        rows={rows}
        value={value}
        onInput={(event) => onValue(event.currentTarget.value)}
        required
        autocomplete="off"
        autocapitalize="off"
        spellcheck={false}
      />
    </div>
  );
}
