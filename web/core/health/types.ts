/** A site that lets its users add an authenticator app. */
export interface TotpSite {
  name: string;
  domains: string[];
  /** The site's own page on turning it on. */
  doc?: string;
}

/** What the check found about one sign-in. */
export interface ItemHealth {
  weak: boolean;
  /** 0 to 4; null without a password. */
  score: number | null;
  /** The other sign-ins with the same password. */
  reusedWith: string[];
  /** null when not checked. */
  breaches: number | null;
  missing2fa: { name: string; doc: string | null } | null;
}

export interface HealthCounts {
  weak: number;
  reused: number;
  breached: number;
  missing2fa: number;
}

export interface HealthReport {
  items: Record<string, ItemHealth>;
  counts: HealthCounts;
  /** How many sign-ins were looked at. */
  checked: number;
  /** The breach check ran for all of them. */
  breachChecked: boolean;
  /** The breach service could not be used. */
  breachError: boolean;
}

/** A row the check looked at, with what the screens show of it. */
export interface CheckedRow {
  id: string;
  folderId: string;
  value: { type: string; title: string; fields: Record<string, string> };
  place: string;
}

/** The last check as the application keeps it. */
export interface HealthResult extends HealthReport {
  rows?: Record<string, CheckedRow>;
  /** When it ran, in milliseconds since the epoch. */
  at?: number;
  /** An item the passwords screen is asked to show. */
  focus?: string | null;
}

export type HealthBadge = 'Breached' | 'Reused' | 'Weak' | 'No 2FA';
