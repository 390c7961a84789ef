import type { ComponentChildren } from 'preact';
import { useApp } from '../pageKit/AppContext';
import { Link } from '../pageKit/router';
import './AppShell.css';

export type ShellKey =
  'vault' | 'passwords' | 'authenticator' | 'checklist' | 'shares' | 'business' | 'settings';

const links: { key: ShellKey; label: string; to: string; adminOnly?: boolean }[] = [
  { key: 'vault', label: 'Vault', to: '/vault' },
  { key: 'passwords', label: 'Passwords', to: '/passwords' },
  { key: 'authenticator', label: 'Authenticator', to: '/authenticator' },
  { key: 'checklist', label: 'Checklist', to: '/checklist' },
  { key: 'shares', label: 'Shares', to: '/shares' },
  { key: 'business', label: 'Business', to: '/business', adminOnly: true },
  { key: 'settings', label: 'Settings', to: '/settings' },
];

/** The frame of every unlocked page: the brand, the main navigation, Lock and Sign out. */
export function AppShell({
  children,
  current,
}: {
  children?: ComponentChildren;
  current?: ShellKey;
}) {
  const { session, lockAll, signOut } = useApp();
  const admin = session?.me.role === 'admin';
  return (
    <div class="app-shell">
      <header class="app-shell__header">
        <Link to="/vault" class="app-shell__brand">
          Tessalock
        </Link>
        <nav aria-label="Main" class="app-shell__nav">
          {links
            .filter((link) => admin || !link.adminOnly)
            .map((link) => (
              <Link
                key={link.key}
                to={link.to}
                class="app-shell__link"
                aria-current={link.key === current ? 'page' : undefined}
              >
                {link.label}
              </Link>
            ))}
          <button type="button" class="app-shell__action" onClick={lockAll}>
            Lock
          </button>
          <button type="button" class="app-shell__action" onClick={() => void signOut()}>
            Sign out
          </button>
        </nav>
      </header>
      <div class="app-shell__body">{children}</div>
    </div>
  );
}
