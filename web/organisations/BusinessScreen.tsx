import { AppShell } from '../app/AppShell';

export function BusinessScreen() {
  return (
    <AppShell current="business">
      <h1>Business</h1>
    </AppShell>
  );
}
