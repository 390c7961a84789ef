import { AppShell } from '../app/AppShell';

export function VaultPage() {
  return (
    <AppShell current="vault">
      <h1>Vault</h1>
    </AppShell>
  );
}
