import type { AccountInfo, Session } from '../core/account';

export interface JoinPageProps {
  me: AccountInfo | null;
  onSignedIn(session: Session): void;
  onSignOut(): void;
}

export function JoinPage(_props: JoinPageProps) {
  return (
    <main class="plain-page">
      <h1>Join Tessalock</h1>
    </main>
  );
}
