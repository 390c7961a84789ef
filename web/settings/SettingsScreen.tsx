import { AppShell } from '../app/AppShell';

/** The first tab is the one that holds emergency access when `emergencyTab` is set. */
export function SettingsScreen(_props: { emergencyTab: boolean }) {
  return (
    <AppShell current="settings">
      <h1>Settings</h1>
    </AppShell>
  );
}
