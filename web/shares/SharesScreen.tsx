import { AppShell } from '../app/AppShell';

export function SharesScreen() {
  return (
    <AppShell current="shares">
      <h1>Shares</h1>
    </AppShell>
  );
}
