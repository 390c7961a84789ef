import { AppShell } from '../app/AppShell';

export function ImportScreen() {
  return (
    <AppShell>
      <h1>Import</h1>
    </AppShell>
  );
}
