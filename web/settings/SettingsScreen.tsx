import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { AppShell } from '../ui/AppShell';
import { AboutPanel } from './AboutPanel';
import { AccountSection } from './AccountSection';
import { DeleteAccountPanel } from './DeleteAccountPanel';
import { HouseholdPanel } from './HouseholdPanel';
import { ImportCodesPanel } from './ImportCodesPanel';
import { PasskeysPanel } from './PasskeysPanel';
import { ActivityPanel } from './panels/ActivityPanel';
import { AdminRecoveryPanel } from './panels/AdminRecoveryPanel';
import { DevicesPanel } from './panels/DevicesPanel';
import { EmergencyAccessPanel } from './panels/EmergencyAccessPanel';
import { NominatorsPanel } from './panels/NominatorsPanel';
import { OrganisationPanel } from './panels/OrganisationPanel';
import { PhoneSignInPanel } from './panels/PhoneSignInPanel';
import { PasswordPanel } from './PasswordPanel';
import { SafetyCodesPanel } from './SafetyCodesPanel';
import { settingsTabs, type SettingsTabId } from './settingsTabs';
import { VaultLocksPanel } from './VaultLocksPanel';
import './settings.css';

/** Each tab's panels, in order; a panel loads when its tab is shown. */
const panels: Record<SettingsTabId, () => ComponentChildren> = {
  security: () => (
    <>
      <PasswordPanel />
      <VaultLocksPanel />
      <PasskeysPanel />
      <SafetyCodesPanel />
    </>
  ),
  family: () => (
    <>
      <EmergencyAccessPanel />
      <HouseholdPanel />
      <OrganisationPanel />
      <AdminRecoveryPanel />
      <NominatorsPanel />
    </>
  ),
  codes: () => <ImportCodesPanel />,
  devices: () => (
    <>
      <PhoneSignInPanel />
      <DevicesPanel />
      <ActivityPanel />
    </>
  ),
  account: () => (
    <>
      <AccountSection />
      <DeleteAccountPanel />
    </>
  ),
  about: () => <AboutPanel />,
};

/** Everything about the account rather than its contents, in tabs; switching tabs keeps the path. */
export function SettingsScreen({ emergencyTab }: { emergencyTab: boolean }) {
  const [current, setCurrent] = useState<SettingsTabId>(emergencyTab ? 'family' : 'security');
  const strip = useRef<HTMLDivElement>(null);
  // Moving to "/settings/emergency" from within the screen opens that tab too.
  useEffect(() => setCurrent(emergencyTab ? 'family' : 'security'), [emergencyTab]);
  const tab = settingsTabs.find((one) => one.id === current) ?? settingsTabs[0]!;

  // Arrow keys move between the tabs, as in any tab list.
  const onKeyDown = (event: KeyboardEvent) => {
    const step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
    if (!step) return;
    event.preventDefault();
    const at = settingsTabs.findIndex((one) => one.id === current);
    const next = settingsTabs[(at + step + settingsTabs.length) % settingsTabs.length]!;
    setCurrent(next.id);
    strip.current?.querySelector<HTMLButtonElement>(`#tab-${next.id}`)?.focus();
  };

  return (
    <AppShell current="settings">
      <div class="settings-screen">
        <h1>Settings</h1>
        <div
          class="settings-tabs"
          role="tablist"
          aria-label="Settings"
          ref={strip}
          onKeyDown={onKeyDown}
        >
          {settingsTabs.map((one) => (
            <button
              key={one.id}
              type="button"
              role="tab"
              id={`tab-${one.id}`}
              class="settings-tab"
              aria-selected={one.id === current}
              aria-controls="settings-panel"
              tabIndex={one.id === current ? 0 : -1}
              onClick={() => setCurrent(one.id)}
            >
              {one.title}
            </button>
          ))}
        </div>
        <div
          id="settings-panel"
          class="settings-panels"
          role="tabpanel"
          aria-labelledby={`tab-${tab.id}`}
          key={tab.id}
        >
          <p class="settings-introduction">{tab.introduction}</p>
          {panels[tab.id]()}
        </div>
      </div>
    </AppShell>
  );
}
