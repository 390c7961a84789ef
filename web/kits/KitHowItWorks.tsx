import { hostOrigin } from '../core/api';

/** n person marks, the first m marked as needed, and the scheme's own words. */
export function PeopleNeeded({ m, n, label }: { m: number; n: number; label: string }) {
  return (
    <p class="people-needed">
      <span aria-hidden="true">
        {Array.from({ length: n }, (_, i) => (
          <span class={i < m ? 'person person-needed' : 'person'}>●</span>
        ))}
      </span>{' '}
      {label}
    </p>
  );
}

export function KitHowItWorks({ serviceAddress = hostOrigin() }: { serviceAddress?: string }) {
  return (
    <section class="kit-how">
      <h2>How your emergency kit works</h2>
      <ol>
        <li>
          <strong>A spare key is made.</strong> It opens your vault just as your password does. It
          is made here in your browser; Tessalock never sees it.
        </li>
        <li>
          <strong>It is cut into parts.</strong> Each part is printed on its own page, for someone
          you trust. One part on its own reveals nothing about your vault.
        </li>
        <li>
          <strong>Enough parts together open the vault.</strong> The holders enter their parts at{' '}
          {serviceAddress}. With a waiting period you are emailed straight away and can stop it with
          one click, so nobody gets in while you are well.
        </li>
      </ol>
      <details>
        <summary>What if I just forget my password?</summary>
        <p>
          Your kit is your way back in too. Collect enough of the parts, choose Emergency access on
          the sign-in page, then “This is my own vault”. After the same waiting period, your
          authenticator code lets you choose a new password. Without your password and without the
          kit, nobody can open the vault, not even Tessalock.
        </p>
      </details>
    </section>
  );
}
