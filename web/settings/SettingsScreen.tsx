import { AppShell } from '../app/AppShell';
import { EmergencyKitPanel } from './EmergencyKitPanel';
import { HouseholdPanel } from './HouseholdPanel';
import { VaultLocksPanel } from './VaultLocksPanel';

/** The first tab is the one that holds emergency access when `emergencyTab` is set. */
export function SettingsScreen({ emergencyTab }: { emergencyTab: boolean }) {
  return (
    <AppShell current="settings">
      <h1>Settings</h1>
      {emergencyTab && <EmergencyKitPanel />}
      {/* Until the settings tabs come, the household and the vault locks have their place here. */}
      <HouseholdPanel />
      <VaultLocksPanel />
    </AppShell>
  );
}
