import { AppShell } from '../app/AppShell';

export function PasswordsScreen() {
  return (
    <AppShell current="passwords">
      <h1>Passwords</h1>
    </AppShell>
  );
}
