import type { ComponentChildren, ComponentType } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { Policy } from '../core/organisations/policy';
import type { GeneratorProps } from './Generator';

let loaded: ComponentType<GeneratorProps> | null = null;
const loadGenerator = async (): Promise<ComponentType<GeneratorProps>> =>
  (loaded ??= (await import('./Generator')).Generator);

interface Asking {
  policy: Policy | undefined;
  answer(value: string | undefined): void;
}

/**
 * The item editor's "Generate": opens the generator dialog, loaded the first
 * time it is needed, and answers the value chosen, or nothing when it was closed.
 */
export function useGenerator(): {
  generate: (policy: Policy | undefined) => Promise<string | undefined>;
  dialog: ComponentChildren;
} {
  const [asking, setAsking] = useState<Asking | null>(null);
  const [Dialog, setDialog] = useState<ComponentType<GeneratorProps> | null>(() => loaded);
  const open = useRef<Asking | null>(null);
  useEffect(() => () => open.current?.answer(undefined), []);

  const generate = (policy: Policy | undefined) =>
    new Promise<string | undefined>((resolve) => {
      open.current?.answer(undefined);
      const entry: Asking = {
        policy,
        answer(value) {
          if (open.current === entry) open.current = null;
          setAsking((now) => (now === entry ? null : now));
          resolve(value);
        },
      };
      open.current = entry;
      setAsking(entry);
      loadGenerator().then(
        (component) => setDialog(() => component),
        () => entry.answer(undefined),
      );
    });

  const dialog =
    asking && Dialog ? (
      <Dialog
        policy={asking.policy}
        onUse={(value) => asking.answer(value)}
        onClose={() => asking.answer(undefined)}
      />
    ) : null;
  return { generate, dialog };
}
