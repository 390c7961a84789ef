import { useApp } from '../../pageKit/AppContext';
import type { Business } from '../../core/organisations';

/** The sentence for each reason the served policy was not used. */
export const policyProblemTexts: Readonly<Record<string, string>> = {
  key_changed:
    'The organisation key Tessalock is showing is not the one this account trusted before, so nothing it signs is trusted. Tell an admin.',
  rollback:
    'Tessalock served an older policy than one already accepted here, so the newer one still applies. Tell an admin.',
  bad_signature:
    'The policy Tessalock served is not signed by your organisation, so it was ignored. Tell an admin.',
  missing:
    "Tessalock did not serve your organisation's policy, so the last one accepted here still applies.",
};

/** The organisation's policy as it applies here, and why a served one was not taken. */
export function OrganisationPanel() {
  const { business } = useApp();
  const { tenant, policy: result } = (business ?? {}) as Partial<Business>;
  if (!tenant) return null;
  const problem = result?.problem;
  const policy = result?.policy;
  return (
    <section class="settings-panel" aria-labelledby="organisation-heading">
      <h2 id="organisation-heading">Organisation</h2>
      {problem !== undefined && (
        <p class="problem-line" role="alert">
          {policyProblemTexts[problem] ?? problem}
        </p>
      )}
      {!policy || result?.source === 'none' ? (
        <p>Your organisation has not set a policy.</p>
      ) : (
        <ul>
          <li>Policy version {policy.version}, signed by your organisation.</li>
          {policy.minLength > 0 && (
            <li>Generated passwords have at least {policy.minLength} characters.</li>
          )}
          <li>The clipboard is cleared {policy.clipClearSeconds} seconds after a copy.</li>
          {!policy.hibp && <li>Checking passwords against known breaches is turned off.</li>}
          {!policy.exportAllowed && <li>Exporting vaults is turned off.</li>}
          {policy.masterPasswordMinScore > 0 && (
            <li>A new master password needs strength {policy.masterPasswordMinScore} of 4.</li>
          )}
        </ul>
      )}
    </section>
  );
}
