import type { Session } from '../core/account';

export interface EmergencyRouteProps {
  path: string;
  session: Session | null;
  onSignedIn(session: Session): void;
}

export function EmergencyRoute(_props: EmergencyRouteProps) {
  return (
    <main class="plain-page">
      <h1>Emergency access</h1>
    </main>
  );
}
