export interface TotpMigrationGuide {
  id: string;
  app: string;
  summary: string;
  steps: string[];
}

/** How to bring codes over from other authenticator apps, shown on the settings page. */
export const totpMigrationGuides: readonly TotpMigrationGuide[] = [
  {
    id: 'google',
    app: 'Google Authenticator',
    summary: 'Moves every account at once.',
    steps: [
      'Open Google Authenticator on the phone that has your codes.',
      'Tap the menu (three dots, or your picture), then "Transfer accounts", then "Export accounts".',
      'Choose the accounts to move and tap Export. A QR code appears. If you chose many there are several: they are shown one after another.',
      'In Tessalock open Codes and tap Add. Scan the QR code with the camera. If it is on the same phone, take a screenshot of it and use "Pick a picture" instead.',
      'Repeat for each QR code, then check the codes match before you delete them from Google Authenticator.',
    ],
  },
  {
    id: 'others',
    app: 'Microsoft Authenticator, Authy and others',
    summary: 'These apps cannot export, so each site is set up again.',
    steps: [
      'Sign in to the site and open its security settings, where it offers an authenticator app.',
      'Choose to set up a new authenticator app (or "change phone"). The site shows a QR code and a text key.',
      'In Tessalock open Codes and tap Add. Scan the QR code, or paste the text key.',
      'Type the six-digit code Tessalock shows into the site to finish.',
    ],
  },
];
