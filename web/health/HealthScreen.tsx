import { AppShell } from '../app/AppShell';

export function HealthScreen() {
  return (
    <AppShell>
      <h1>Password health</h1>
    </AppShell>
  );
}
