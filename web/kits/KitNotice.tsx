import { useEffect, useState } from 'preact/hooks';
import { useApp } from '../pageKit/AppContext';
import { Link } from '../pageKit/router';
import type { OpsVault } from '../core/operations';
import { hasKit } from './issue';

/** Only an own, writable personal vault is at stake without a kit. */
export const kitMatters = (vault: OpsVault) => vault.kind === 'personal' && !vault.readOnly;

/** The vault view's reminder that nobody could open the vault without a kit. */
export function KitNotice({ vault }: { vault: OpsVault }) {
  const { http, session } = useApp();
  const [missing, setMissing] = useState(false);
  useEffect(() => {
    if (!session) return;
    let current = true;
    hasKit(http, session)
      .then((has) => current && setMissing(!has))
      // Not knowing is no reason to nag: the notice stays away.
      .catch(() => current && setMissing(false));
    return () => {
      current = false;
    };
  }, [http, session]);
  if (!missing || !kitMatters(vault)) return null;
  return (
    <p class="notice kit-notice">
      No emergency kit yet: nobody can open this vault if something happens to you.{' '}
      <Link to="/settings/emergency">Set one up</Link>
    </p>
  );
}
