import { AppShell } from '../app/AppShell';

export function AuthenticatorScreen() {
  return (
    <AppShell current="authenticator">
      <h1>Authenticator</h1>
    </AppShell>
  );
}
