import type { ComponentChildren } from 'preact';
import { useErrorBoundary } from 'preact/hooks';

/** Said where a part of a screen could not be drawn. */
export const NOT_SHOWN = 'This could not be shown. Choose it again, or reload the window.';

/**
 * Keeps a failure to draw its children inside them: the sentence stands in
 * their place and the rest of the screen stays. Give it a `key` that changes
 * with what is shown, so the next choice is drawn afresh.
 */
export function RenderGuard({ children }: { children: ComponentChildren }) {
  const [failure] = useErrorBoundary();
  if (failure)
    return (
      <p class="problem-line" role="alert">
        {NOT_SHOWN}
      </p>
    );
  return <>{children}</>;
}
