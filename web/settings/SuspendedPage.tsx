import type { AccountInfo } from '../core/account';

export function SuspendedPage({ onSignOut }: { me: AccountInfo; onSignOut(): void }) {
  return (
    <main class="plain-page">
      <h1>Your account is suspended</h1>
      <button type="button" onClick={onSignOut}>
        Sign out
      </button>
    </main>
  );
}
