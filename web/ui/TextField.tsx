import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useId, useRef } from 'preact/hooks';

export type TextFieldProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'value' | 'label'> & {
  label: ComponentChildren;
  value: string;
  onValue(value: string): void;
  /** A line under the field that explains it. */
  hint?: ComponentChildren;
  /** Ids of further elements that describe the field. */
  describedBy?: string;
  invalid?: boolean;
};

/** A labelled text field; `onValue` hears every change. `autoFocus` focuses it when it appears. */
export function TextField({
  label,
  value,
  onValue,
  hint,
  describedBy,
  invalid,
  id,
  class: className,
  autoFocus,
  ...rest
}: TextFieldProps) {
  const ownId = useId();
  const input = useRef<HTMLInputElement>(null);
  // The attribute alone is honoured only while a document loads, not for fields that appear later.
  useEffect(() => {
    if (autoFocus) input.current?.focus();
  }, [autoFocus]);
  const fieldId = (id as string | undefined) ?? `field-${ownId}`;
  const hintId = hint ? `${fieldId}-hint` : undefined;
  const described = [hintId, describedBy].filter(Boolean).join(' ') || undefined;
  return (
    <div class={['field', className].filter(Boolean).join(' ')}>
      <label for={fieldId}>{label}</label>
      <input
        ref={input}
        id={fieldId}
        type="text"
        {...rest}
        value={value}
        onInput={(event) => onValue(event.currentTarget.value)}
        aria-invalid={invalid || undefined}
        aria-describedby={described}
      />
      {hint && (
        <p class="field-hint" id={hintId}>
          {hint}
        </p>
      )}
    </div>
  );
}
