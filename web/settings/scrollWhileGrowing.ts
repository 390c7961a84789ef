import { useEffect, type MutableRef } from 'preact/hooks';

/** How long the section is kept in view at most while the page above it grows. */
export const KEEP_IN_VIEW_MS = 10_000;

/** What the user does that ends the keeping in view: their own scrolling, touching, typing or clicking. */
const userEvents = ['wheel', 'touchstart', 'keydown', 'mousedown', 'pointerdown', 'input'] as const;

/**
 * Brings the element into view at once and again each time the page's body
 * changes size (panels above it still loading), until the user does
 * anything or `KEEP_IN_VIEW_MS` has passed.
 */
export function useScrollWhileGrowing(
  target: MutableRef<HTMLElement | null>,
  active: boolean,
): void {
  useEffect(() => {
    if (!active) return undefined;
    const bring = () => target.current?.scrollIntoView({ block: 'start' });
    bring();
    const observer =
      typeof ResizeObserver === 'function' ? new ResizeObserver(() => bring()) : undefined;
    observer?.observe(document.body);
    const stop = () => {
      observer?.disconnect();
      clearTimeout(timer);
      for (const name of userEvents) window.removeEventListener(name, stop, true);
    };
    const timer = setTimeout(stop, KEEP_IN_VIEW_MS);
    for (const name of userEvents) window.addEventListener(name, stop, true);
    return stop;
  }, [active]);
}
