export type SettingsTabId = 'security' | 'family' | 'codes' | 'devices' | 'account' | 'about';

export interface SettingsTab {
  id: SettingsTabId;
  title: string;
  introduction: string;
}

/** The tabs of the settings screen, in order. */
export const settingsTabs: readonly SettingsTab[] = [
  {
    id: 'security',
    title: 'Security',
    introduction:
      'How this vault is locked: your master password, passkeys and how long a vault stays open.',
  },
  {
    id: 'family',
    title: 'Family and recovery',
    introduction:
      'Who can get in if you cannot: emergency access, a nominated partner, your household and your organisation.',
  },
  {
    id: 'codes',
    title: 'Codes',
    introduction: 'Bring one-time codes over from Google Authenticator or another app.',
  },
  {
    id: 'devices',
    title: 'Devices',
    introduction:
      'Phones and computers signed in to your account, and what has happened on it lately.',
  },
  {
    id: 'account',
    title: 'Account',
    introduction: 'Your sign-in email, signing out and deleting the account.',
  },
  {
    id: 'about',
    title: 'About',
    introduction: 'Which version this is and whether it works without a connection.',
  },
];

/** The tab shown first: family and recovery for exactly "/settings/emergency", else security. */
export const firstTab = (path: string): SettingsTabId =>
  path === '/settings/emergency' ? 'family' : 'security';
