import type { JSX } from 'preact';

export type ButtonVariant = 'primary' | 'secondary' | 'danger' | 'link';

export type ButtonProps = JSX.ButtonHTMLAttributes<HTMLButtonElement> & {
  variant?: ButtonVariant;
  /** Marks the action as running; with `busyLabel` the button reads that meanwhile. */
  busy?: boolean;
  busyLabel?: string;
};

/** A button of one of the shared kinds; "link" looks like a link and does not submit. */
export function Button({
  variant = 'secondary',
  busy = false,
  busyLabel,
  type,
  class: className,
  children,
  ...rest
}: ButtonProps) {
  const classes = ['button', `button-${variant}`, className].filter(Boolean).join(' ');
  return (
    <button
      type={type ?? (variant === 'link' ? 'button' : 'submit')}
      class={classes}
      aria-busy={busy || undefined}
      {...rest}
    >
      {busy && busyLabel ? busyLabel : children}
    </button>
  );
}
