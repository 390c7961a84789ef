import { useEffect, useState } from 'preact/hooks';
import { Link } from '../pageKit/router';

export const OFFLINE_KEPT =
  'this browser keeps the app itself, so the page opens without a connection. Your vaults are only read while you are online.';
export const OFFLINE_NOT_KEPT = 'not kept in this browser yet. Reload once while online.';

/**
 * Whether a service worker of this page is active. The desktop program never
 * registers one (its pages come with it), so there the answer is always no.
 */
export async function offlineCopyKept(scope: typeof globalThis = globalThis): Promise<boolean> {
  if (scope.__tessalockHost) return false;
  const workers = scope.navigator?.serviceWorker;
  if (!workers) return false;
  const registration = await workers.getRegistration().catch(() => undefined);
  return !!registration?.active;
}

/** Which copy of the app this is and whether it opens without a connection. */
export function AboutPanel() {
  const [kept, setKept] = useState<boolean | null>(null);
  useEffect(() => {
    let current = true;
    void offlineCopyKept().then((answer) => current && setKept(answer));
    return () => {
      current = false;
    };
  }, []);
  return (
    <section class="settings-panel" aria-labelledby="about-heading">
      <h2 id="about-heading">About</h2>
      <p>Tessalock on the web.</p>
      <p>Offline copy: {kept === null ? 'checking…' : kept ? OFFLINE_KEPT : OFFLINE_NOT_KEPT}</p>
      <p>
        The phone and computer apps keep an encrypted copy of your vaults for when you are offline.
      </p>
      <p class="button-row">
        <a href="/privacy.html" target="_blank" rel="noopener noreferrer">
          Privacy
        </a>
        <Link to="/download">Get the apps</Link>
      </p>
    </section>
  );
}
