import { useApp } from '../../pageKit/AppContext';
import type { Business } from '../../core/organisations';
import { enrolRecovery, leaveRecovery } from '../../core/recovery';
import { loadBusiness } from '../../organisations/loadBusiness';
import { Button } from '../../ui/Button';
import { ProblemLine } from '../../ui/ProblemLine';
import { Problem, useRunner } from '../../ui/runner';

const BAD_SIGNATURE_TEXT =
  'The recovery key Tessalock is showing is not signed by your organisation, so nothing was sent. Tell an admin.';

/** The member's agreement that the organisation's administrators may recover the account. */
export function AdminRecoveryPanel() {
  const { http, session, business, setBusiness, expired } = useApp();
  const runner = useRunner({ expired });
  const recovery = business?.recovery;
  if (!recovery?.available) return null;

  const change = (step: () => Promise<void>) =>
    runner.run(async () => {
      try {
        await step();
      } catch (failure) {
        if ((failure as { code?: unknown }).code === 'BAD_SIGNATURE') {
          throw new Problem(BAD_SIGNATURE_TEXT);
        }
        throw failure;
      }
      if (session) setBusiness(await loadBusiness(http, session));
    });
  const agree = () =>
    change(async () => {
      if (session) await enrolRecovery(http, session, business as Pick<Business, 'tenant'>);
    });

  return (
    <section class="settings-panel" aria-labelledby="admin-recovery-heading">
      <h2 id="admin-recovery-heading">Administrator recovery</h2>
      <ProblemLine problem={runner.problem} />
      {recovery.enrolled ? (
        <>
          <p>
            Your organisation's administrators can reset your master password and read everything in
            your Tessalock account, including your own vault. You are told by email whenever they
            do.
          </p>
          <Button
            type="button"
            variant="danger"
            disabled={runner.busy}
            onClick={() => void change(() => leaveRecovery(http))}
          >
            Withdraw my agreement
          </Button>
        </>
      ) : (
        <>
          <p>
            <strong>
              If you agree, your company's administrators will be able to reset your master password
              and read everything in your Tessalock account, including your own vault.
            </strong>
          </p>
          <p>
            Without it, a forgotten master password can only be recovered with your emergency kit.
            You can withdraw at any time.
          </p>
          <Button
            type="button"
            variant="primary"
            disabled={runner.busy || !session}
            onClick={() => void agree()}
          >
            I agree
          </Button>
        </>
      )}
    </section>
  );
}
