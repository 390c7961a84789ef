import type { JSX } from 'preact';
import { useEffect, useState } from 'preact/hooks';

type PathListener = () => void;
const listeners = new Set<PathListener>();

/** Goes to `path` through the history and tells every page that reads the path. */
export function navigate(path: string, { replace = false }: { replace?: boolean } = {}): void {
  if (replace) history.replaceState({}, '', path);
  else history.pushState({}, '', path);
  for (const listener of [...listeners]) listener();
}

/** The location path; follows `navigate` and the browser's own history moves. */
export function usePath(): string {
  const [path, setPath] = useState(() => location.pathname);
  useEffect(() => {
    const update = () => setPath(location.pathname);
    listeners.add(update);
    addEventListener('popstate', update);
    update();
    return () => {
      listeners.delete(update);
      removeEventListener('popstate', update);
    };
  }, []);
  return path;
}

export type LinkProps = Omit<JSX.HTMLAttributes<HTMLAnchorElement>, 'href'> & { to: string };

/** An anchor that moves within the App; with Control or Meta held the browser follows it itself. */
export function Link({ to, onClick, ...rest }: LinkProps) {
  const follow = (event: JSX.TargetedMouseEvent<HTMLAnchorElement>) => {
    if (typeof onClick === 'function') onClick(event);
    if (event.defaultPrevented || event.metaKey || event.ctrlKey) return;
    event.preventDefault();
    navigate(to);
  };
  return <a {...rest} href={to} onClick={follow} />;
}
