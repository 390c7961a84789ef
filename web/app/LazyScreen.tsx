import type { ComponentType } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { errorMessage } from '../core/errors';
import { screenLoaders } from './screens';
import type { ScreenPath } from './pageChoice';
import { Loading, StartProblem } from './StartPage';

const loaded = new Map<ScreenPath, ComponentType>();

/**
 * A screen loaded on demand; "Loading…" until its module arrives. After a
 * failure "Try again" asks for the module once more, without reloading the
 * page (which the desktop's page scheme could not answer for a screen's path).
 */
export function LazyScreen({ path }: { path: ScreenPath }) {
  const [, setVersion] = useState(0);
  const [attempt, setAttempt] = useState(0);
  const [problem, setProblem] = useState<string | null>(null);
  const Screen = loaded.get(path);
  useEffect(() => {
    if (loaded.has(path)) return;
    let live = true;
    setProblem(null);
    screenLoaders[path]().then(
      (component) => {
        loaded.set(path, component);
        if (live) setVersion((n) => n + 1);
      },
      (failure: unknown) => live && setProblem(errorMessage(failure)),
    );
    return () => {
      live = false;
    };
  }, [path, attempt]);
  if (Screen) return <Screen />;
  if (problem) return <StartProblem sentence={problem} onRetry={() => setAttempt((n) => n + 1)} />;
  return <Loading />;
}
