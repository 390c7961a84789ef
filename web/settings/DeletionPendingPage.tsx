import type { AccountInfo } from '../core/account';

export interface DeletionPendingPageProps {
  me: AccountInfo;
  onKept(me: AccountInfo): void;
  onSignOut(): void;
}

export function DeletionPendingPage({ onSignOut }: DeletionPendingPageProps) {
  return (
    <main class="plain-page">
      <h1>Your account is being deleted</h1>
      <button type="button" onClick={onSignOut}>
        Sign out
      </button>
    </main>
  );
}
