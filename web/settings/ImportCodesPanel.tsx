import { Link } from '../pageKit/router';
import { totpMigrationGuides } from '../core/otp';

/** Where one-time codes from other apps come in, with each app's way of handing them over. */
export function ImportCodesPanel() {
  return (
    <section class="settings-panel" aria-labelledby="import-codes-heading">
      <h2 id="import-codes-heading">Import codes from another app</h2>
      <p>Each code stays on its login and is stored locked, like a password.</p>
      <p>
        <Link class="button button-secondary" to="/authenticator">
          Open Codes to add or import
        </Link>
      </p>
      {totpMigrationGuides.map((guide) => (
        <details key={guide.id} class="settings-guide">
          <summary>
            <strong>{guide.app}</strong> {guide.summary}
          </summary>
          <ol>
            {guide.steps.map((step) => (
              <li key={step}>{step}</li>
            ))}
          </ol>
        </details>
      ))}
    </section>
  );
}
