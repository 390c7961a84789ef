import { Link } from '../pageKit/router';
import type { Session } from '../core/account';
import { EmergencyRequestPage } from './EmergencyRequestPage';
import { EmergencyStartPage } from './EmergencyStartPage';
import { requestCodeOf } from './requestView';
import './emergency.css';

export interface EmergencyRouteProps {
  path: string;
  session: Session | null;
  onSignedIn(session: Session): void;
}

/** The emergency pages, open to visitors and signed-in people alike. */
export function EmergencyRoute({ path, session, onSignedIn }: EmergencyRouteProps) {
  const code = requestCodeOf(path);
  return (
    <div class="emergency">
      <header class="emergency-header">
        <Link to="/emergency" class="emergency-brand">
          Tessalock
        </Link>
        <span> · Emergency access</span>
      </header>
      <main class="plain-page">
        {code ? (
          <EmergencyRequestPage key={code} code={code} session={session} onSignedIn={onSignedIn} />
        ) : (
          <EmergencyStartPage />
        )}
      </main>
    </div>
  );
}
