import type { ComponentType } from 'preact';
import type { ScreenPath } from './pageChoice';

/** The screens loaded on demand, each a module of its own. */
export const screenLoaders: Record<ScreenPath, () => Promise<ComponentType>> = {
  '/passwords': () => import('../passwords/PasswordsScreen').then((m) => m.PasswordsScreen),
  '/import': () => import('../import/ImportScreen').then((m) => m.ImportScreen),
  '/health': () => import('../health/HealthScreen').then((m) => m.HealthScreen),
  '/business': () => import('../organisations/BusinessScreen').then((m) => m.BusinessScreen),
  '/shares': () => import('../sharing/SharesScreen').then((m) => m.SharesScreen),
  '/checklist': () => import('../checklist/ChecklistScreen').then((m) => m.ChecklistScreen),
  '/authenticator': () =>
    import('../authenticator/AuthenticatorScreen').then((m) => m.AuthenticatorScreen),
};
