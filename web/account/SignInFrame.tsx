import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useBrand } from '../pageKit/useBrand';
import type { SceneHandle, SceneOptions } from '../background/scene';
import { organisationSignupUrl } from './organisationSignup';
import './account.css';

type StartScene = (canvas: HTMLCanvasElement, options: SceneOptions) => SceneHandle;

/** Loads the background scene's module only when a sign-in page shows. */
export const loadSignInScene = async (): Promise<StartScene> =>
  (await import('../background/scene')).startTessalockBackground;

const SCENE_OPTIONS: SceneOptions = { lite: 'auto', ground: '#1d2023', fit: 'element' };

type IdleScope = typeof globalThis & {
  requestIdleCallback?: (callback: () => void, options: { timeout: number }) => number;
  cancelIdleCallback?: (handle: number) => void;
};

/** Calls `callback` once the browser is idle; where it cannot tell (WebKitGTK), after 200 ms. */
function whenIdle(callback: () => void, scope: IdleScope = globalThis): () => void {
  if (typeof scope.requestIdleCallback === 'function') {
    const handle = scope.requestIdleCallback(callback, { timeout: 1500 });
    return () => scope.cancelIdleCallback?.(handle);
  }
  const timer = setTimeout(callback, 200);
  return () => clearTimeout(timer);
}

export interface SignInFrameProps {
  children: ComponentChildren;
  loadScene?: () => Promise<StartScene>;
  /** A wider card, for a step with more to show than a form. */
  wide?: boolean;
}

/** The page around sign-in and unlock: the background scene and a card holding the page. */
export function SignInFrame({
  children,
  loadScene = loadSignInScene,
  wide = false,
}: SignInFrameProps) {
  const brand = useBrand();
  const canvas = useRef<HTMLCanvasElement>(null);
  const [plain, setPlain] = useState(false);

  useEffect(() => {
    let handle: SceneHandle | undefined;
    let gone = false;
    const fail = (reason: unknown) => {
      if (gone) return;
      console.warn('[tessalock] sign-in background unavailable:', reason);
      setPlain(true);
    };
    const cancel = whenIdle(() => {
      loadScene()
        .then((start) => {
          if (gone || !canvas.current) return;
          handle = start(canvas.current, SCENE_OPTIONS);
        })
        .catch(fail);
    });
    return () => {
      gone = true;
      cancel();
      handle?.dispose();
    };
  }, [loadScene]);

  const style = brand ? ({ '--brand': brand.colour } as Record<string, string>) : undefined;
  return (
    <div class="signin-frame" style={style}>
      {plain ? (
        <div
          key="plain"
          class="signin-background signin-background-plain"
          data-testid="plain-background"
        />
      ) : (
        <canvas key="scene" class="signin-background" ref={canvas} aria-hidden="true" />
      )}
      {/* Keyed, so that swapping the background never rebuilds the card and loses what was typed. */}
      <div key="card" class={wide ? 'signin-card signin-card-wide' : 'signin-card'}>
        {brand && (
          <p class="brand-line">
            <span>{brand.displayName}</span>
            {brand.label && (
              <a class="brand-link" href={organisationSignupUrl(brand.label)}>
                Create an organisation
              </a>
            )}
          </p>
        )}
        {children}
      </div>
    </div>
  );
}
