import { describe, expect, it } from 'vitest';
import type { AccountInfo, Session } from '../core/account';
import { choosePage, type Who } from './pageChoice';

const info = (extra: Partial<AccountInfo> = {}): AccountInfo =>
  ({ id: 'a1', email: 'ann@example.org', role: 'member', record: {}, ...extra }) as AccountInfo;
const session = { me: info() } as unknown as Session;

const unknown: Who = { accountInfo: undefined, session: null, loadError: null };
const failed: Who = { ...unknown, loadError: 'Cannot reach Tessalock.' };
const nobody: Who = { accountInfo: null, session: null, loadError: null };
const locked: Who = { accountInfo: info(), session: null, loadError: null };
const unlocked: Who = { accountInfo: info(), session, loadError: null };
const deleting: Who = {
  accountInfo: info({ deletionDueAt: 1_900_000_000_000 }),
  session,
  loadError: null,
};
const suspended: Who = { accountInfo: info({ suspended: true }), session: null, loadError: null };

const states = { unknown, failed, nobody, locked, unlocked, deleting, suspended };

describe('choosePage', () => {
  it.each<[string, keyof typeof states, string, Record<string, unknown>?]>([
    ['/download', 'unknown', 'download'],
    ['/download', 'failed', 'download'],
    ['/emergency', 'unknown', 'emergency'],
    ['/emergency/r/AB-12', 'failed', 'emergency'],
    ['/emergency/r/AB-12', 'unlocked', 'emergency'],
    ['/emergencyx', 'nobody', 'signIn'],
    ['/recover/tok-1', 'unknown', 'recovery', { token: 'tok-1' }],
    ['/vault', 'failed', 'loadError'],
    ['/vault', 'unknown', 'loading'],
    ['/vault', 'deleting', 'deletionPending'],
    ['/signup', 'deleting', 'deletionPending'],
    ['/vault', 'suspended', 'suspended'],
    ['/join', 'nobody', 'join'],
    ['/join', 'locked', 'join'],
    ['/signup', 'nobody', 'signUp'],
    ['/signup', 'locked', 'signUp'],
    ['/settings', 'locked', 'unlock'],
    ['/login', 'locked', 'unlock'],
    ['/login', 'nobody', 'signIn'],
    ['/passwords', 'nobody', 'signIn'],
    ['/anything/else', 'nobody', 'signIn'],
    ['/settings', 'unlocked', 'settings', { emergencyTab: false }],
    ['/settings/emergency', 'unlocked', 'settings', { emergencyTab: true }],
    ['/settings/other', 'unlocked', 'vault'],
    ['/passwords', 'unlocked', 'screen', { path: '/passwords' }],
    ['/import', 'unlocked', 'screen', { path: '/import' }],
    ['/health', 'unlocked', 'screen', { path: '/health' }],
    ['/business', 'unlocked', 'screen', { path: '/business' }],
    ['/shares', 'unlocked', 'screen', { path: '/shares' }],
    ['/checklist', 'unlocked', 'screen', { path: '/checklist' }],
    ['/authenticator', 'unlocked', 'screen', { path: '/authenticator' }],
    ['/passwords/', 'unlocked', 'vault'],
    ['/join', 'unlocked', 'vault'],
    ['/signup', 'unlocked', 'vault'],
    ['/vault', 'unlocked', 'vault'],
    ['/', 'unlocked', 'vault'],
  ])('%s, %s: %s', (path, who, page, extra = {}) => {
    expect(choosePage(path, states[who])).toMatchObject({ page, ...extra });
  });

  it('hands the account to the pages that need it', () => {
    expect(choosePage('/x', locked)).toEqual({ page: 'unlock', me: locked.accountInfo });
    expect(choosePage('/x', deleting)).toEqual({
      page: 'deletionPending',
      me: deleting.accountInfo,
    });
  });
});
