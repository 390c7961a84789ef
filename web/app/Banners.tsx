import type { ComponentChildren } from 'preact';
import { errorMessage } from '../core/errors';
import type { AccountInfo } from '../core/account';
import { useApp } from './AppContext';
import { Link } from './router';

export const REVOKED_SENTENCE =
  'This browser was removed from your devices. It keeps working here; sign in again to set it up as a device.';
export const SYNC_FAILING =
  'Not synced with Tessalock: your changes stay on this device until it answers again.';
export const RECOVERY_OFFER =
  'Your organisation offers administrator recovery, so an admin could get you back in if you forget your master password. ';

/** The status lines above every page, in their fixed order; `children` is the clip inbox. */
export function Banners({
  notice,
  accountInfo,
  path,
  children,
}: {
  notice: string | null;
  accountInfo: AccountInfo | null | undefined;
  path: string;
  children?: ComponentChildren;
}) {
  const { session, device, business, syncFailure } = useApp();
  const recovery = business?.recovery;
  return (
    <div class="banners">
      {notice && (
        <p role="status" class="banner">
          {notice}
        </p>
      )}
      {session && syncFailure !== null && (
        <p role="status" class="banner">
          {SYNC_FAILING} {errorMessage(syncFailure)}
        </p>
      )}
      {session && accountInfo?.tenant?.readOnly && (
        <p role="status" class="banner">
          {errorMessage({ code: 'tenant_suspended' })}
        </p>
      )}
      {session && device.revoked && (
        <p role="status" class="banner">
          {REVOKED_SENTENCE}
        </p>
      )}
      {session && recovery?.available && !recovery.enrolled && path !== '/settings' && (
        <p role="status" class="banner">
          {RECOVERY_OFFER}
          <Link to="/settings">Decide in Settings</Link>
        </p>
      )}
      {session && children}
    </div>
  );
}
