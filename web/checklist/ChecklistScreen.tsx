import { AppShell } from '../app/AppShell';

export function ChecklistScreen() {
  return (
    <AppShell current="checklist">
      <h1>Checklist</h1>
    </AppShell>
  );
}
