import type { ComponentChildren } from 'preact';
import './attachments.css';
import { useEffect, useRef } from 'preact/hooks';

/** A modal dialog over a backdrop; Escape or a click on the backdrop closes it. */
export function ViewerDialog({
  label,
  onClose,
  onKey,
  children,
}: {
  label: string;
  onClose: () => void;
  onKey?: (event: KeyboardEvent) => void;
  children: ComponentChildren;
}) {
  const dialog = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const returnTo = document.activeElement as HTMLElement | null;
    dialog.current?.focus();
    return () => returnTo?.focus?.();
  }, []);
  return (
    <div
      class="viewer-backdrop"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        class="viewer"
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        ref={dialog}
        onKeyDown={(event) => {
          if (event.key === 'Escape') {
            event.preventDefault();
            onClose();
          } else onKey?.(event);
        }}
      >
        {children}
      </div>
    </div>
  );
}

/** The message shown when a file cannot be opened in place. */
export const cannotOpen = 'This file could not be opened. Download it instead.';
