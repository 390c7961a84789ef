import { describe, expect, it } from 'vitest';
import { normalisePolicy } from '../core/organisations';
import {
  accessRemovedNotice,
  activityLine,
  certifiedNotice,
  certifyLabel,
  hasOlder,
  offboardedNotice,
  policyForm,
  policyFromForm,
  policyProblem,
  policyStatus,
} from './businessTexts';

describe('business screen texts', () => {
  it.each([
    [
      { devices: 1, rekeyed: 0, leftToOwners: 0 },
      'bo@example.com was offboarded and 1 device removed.',
    ],
    [
      { devices: 0, rekeyed: 1, leftToOwners: 1 },
      'bo@example.com was offboarded and 0 devices removed. 1 folder or vault you own now has a new key. 1 shared by other people should be re-locked by whoever shares it, from the Share panel.',
    ],
    [
      { devices: 2, rekeyed: 3, leftToOwners: 2 },
      'bo@example.com was offboarded and 2 devices removed. 3 folders or vaults you own now have a new key. 2 shared by other people should be re-locked by whoever shares them, from the Share panel.',
    ],
  ])('offboarding %j', (result, text) => {
    expect(offboardedNotice('bo@example.com', result)).toBe(text);
  });

  it('counts members to certify and reports what certification did', () => {
    expect([certifyLabel(1), certifyLabel(2)]).toEqual(['Certify 1 member', 'Certify 2 members']);
    expect(certifiedNotice({ certified: 2, waiting: [], refused: [] })).toBe('Certified 2.');
    expect(certifiedNotice({ certified: 0, waiting: ['a@x', 'b@x'], refused: ['c@x'] })).toBe(
      'Certified 0. Waiting for a@x, b@x to sign in once. Refused c@x: their key is not the one seen before. Compare safety codes with them first.',
    );
  });

  it('tells which folders lost access, and nothing when none did', () => {
    expect(accessRemovedNotice(0)).toBeNull();
    expect(accessRemovedNotice(1)).toMatch(
      /^Access to 1 shared folder was removed\. Whoever shares it /,
    );
    expect(accessRemovedNotice(3)).toMatch(
      /^Access to 3 shared folders was removed\. Whoever shares them /,
    );
  });

  it('shows the policy version and writes the first "_" of a problem as a space', () => {
    expect(policyStatus('none', 0)).toBe('None set yet.');
    expect(policyStatus('server', 4)).toBe('Version 4.');
    expect(policyProblem('bad_signature')).toBe(
      'The policy Tessalock served could not be trusted (bad signature); the last good one applies.',
    );
  });

  it('reads an emptied number as 0 and an emptied device limit as no limit', () => {
    const form = policyForm(normalisePolicy({ minLength: 12, maxDevices: 3 }));
    expect(form.maxDevices).toBe('3');
    expect(policyFromForm({ ...form, minLength: '', maxDevices: '' })).toMatchObject({
      minLength: 0,
      maxDevices: null,
    });
    expect(policyFromForm({ ...form, maxDevices: ' 7 ' }).maxDevices).toBe(7);
  });

  it('offers older entries after a full page of 200, not after 199', () => {
    expect(hasOlder(new Array(200).fill(0))).toBe(true);
    expect(hasOlder(new Array(199).fill(0))).toBe(false);
  });

  it('writes an activity entry with its actor, action and field', () => {
    const at = new Date(2026, 11, 7, 9, 5).toISOString();
    const clientAt = new Date(2026, 11, 7, 9, 4).toISOString();
    const emails = new Map([['u1', 'ann@example.com']]);
    expect(
      activityLine(
        {
          id: '1',
          at,
          actorId: 'u1',
          action: 'item.copy',
          detail: { clientAt, field: 'password', itemId: '0123456789abcdef' },
        },
        emails,
      ),
    ).toBe(
      '07 Dec 2026, 09:04 (received 07 Dec 2026, 09:05): ann@example.com copied the password of item 01234567',
    );
    expect(
      activityLine(
        { id: '2', at, actorId: 'gone', action: 'item.share', detail: { itemId: 'abc' } },
        emails,
      ),
    ).toBe('07 Dec 2026, 09:05 (received 07 Dec 2026, 09:05): a former member item.share item abc');
  });
});
