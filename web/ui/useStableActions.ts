import { useMemo, useRef } from 'preact/hooks';

type Actions = Record<string, (...args: never[]) => unknown>;

/**
 * Functions that stay the same from one render to the next and call the
 * latest ones given: handlers for rows that draw again only when their props
 * change.
 */
export function useStableActions<T extends Actions>(actions: T): T {
  const latest = useRef(actions);
  latest.current = actions;
  return useMemo(
    () =>
      Object.fromEntries(
        Object.keys(actions).map((name) => [
          name,
          (...args: never[]) => latest.current[name]!(...args),
        ]),
      ) as T,
    [],
  );
}
