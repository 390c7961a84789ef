import type { AccountInfo, Session } from '../core/account';

/** The screens loaded on demand, by their exact path. */
export const screenPaths = [
  '/passwords',
  '/import',
  '/health',
  '/business',
  '/shares',
  '/checklist',
  '/authenticator',
] as const;

export type ScreenPath = (typeof screenPaths)[number];

/** What the root shows for a path and who is in. */
export type PageChoice =
  | { page: 'download' }
  | { page: 'emergency' }
  | { page: 'recovery'; token: string }
  | { page: 'loadError' }
  | { page: 'loading' }
  | { page: 'deletionPending'; me: AccountInfo }
  | { page: 'suspended'; me: AccountInfo }
  | { page: 'join' }
  | { page: 'signUp' }
  | { page: 'unlock'; me: AccountInfo }
  | { page: 'signIn' }
  | { page: 'settings'; emergencyTab: boolean }
  | { page: 'screen'; path: ScreenPath }
  | { page: 'vault' };

export interface Who {
  /** undefined: not yet known; null: nobody is signed in. */
  accountInfo: AccountInfo | null | undefined;
  session: Session | null;
  loadError: string | null;
}

const isScreenPath = (path: string): path is ScreenPath =>
  (screenPaths as readonly string[]).includes(path);

/** The first rule that holds, in order; paths compare exactly unless a prefix is named. */
export function choosePage(path: string, { accountInfo, session, loadError }: Who): PageChoice {
  if (path === '/download') return { page: 'download' };
  if (path === '/emergency' || path.startsWith('/emergency/')) return { page: 'emergency' };
  if (path.startsWith('/recover/')) {
    return { page: 'recovery', token: path.slice('/recover/'.length) };
  }
  if (accountInfo === undefined) return loadError ? { page: 'loadError' } : { page: 'loading' };
  if (accountInfo?.deletionDueAt) return { page: 'deletionPending', me: accountInfo };
  if (accountInfo?.suspended) return { page: 'suspended', me: accountInfo };
  if (!session && path === '/join') return { page: 'join' };
  if (!session && path === '/signup') return { page: 'signUp' };
  if (!session) return accountInfo ? { page: 'unlock', me: accountInfo } : { page: 'signIn' };
  if (path === '/settings' || path === '/settings/emergency') {
    return { page: 'settings', emergencyTab: path === '/settings/emergency' };
  }
  if (isScreenPath(path)) return { page: 'screen', path };
  return { page: 'vault' };
}

/** Paths that an unlocked session leaves for the vault page. */
export const signedInRedirects: readonly string[] = ['/', '/login', '/signup'];
