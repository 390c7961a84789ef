import { describe, expect, it } from 'vitest';
import { auditLabel, auditLabels, isEmergencyEvent } from './labels';

describe('auditLabel', () => {
  it('knows 42 events', () => {
    expect(Object.keys(auditLabels)).toHaveLength(42);
  });

  const releaseAt = '2030-01-05T09:30:00.000Z';
  it.each([
    [{ action: 'login' }, 'Signed in'],
    [{ action: 'vault.lock_dropped' }, 'Vault password removed by a key change; set it again'],
    [{ action: 'some.new_thing' }, 'some.new_thing'],
    [{ action: 'toString' }, 'toString'],
    [{ action: 'emergency.part_accepted', detail: { x: 2 } }, 'A key part was entered (part 2)'],
    [{ action: 'emergency.part_accepted', detail: {} }, 'A key part was entered'],
    [{ action: 'emergency.part_accepted' }, 'A key part was entered'],
    [{ action: 'emergency.part_rejected', detail: { x: 2 } }, 'A key part was refused'],
    [
      { action: 'emergency.waiting', detail: { releaseAt } },
      `Emergency unlock: waiting period started — releases ${new Date(releaseAt).toUTCString()}`,
    ],
    [{ action: 'emergency.waiting' }, 'Emergency unlock: waiting period started'],
  ])('%o → %s', (entry, text) => {
    expect(auditLabel(entry)).toBe(text);
  });

  it('writes the release time in the UTC form', () => {
    expect(auditLabel({ action: 'emergency.waiting', detail: { releaseAt } })).toMatch(
      / — releases Sat, 05 Jan 2030 09:30:00 GMT$/,
    );
  });
});

describe('isEmergencyEvent', () => {
  it.each([
    ['emergency.started', true],
    ['emergency.part_accepted', true],
    ['emergency.waiting', true],
    ['emergency.released', true],
    ['emergency.claimed', true],
    ['emergency.part_rejected', true],
    ['login.failed', true],
    ['recovery.failed', true],
    ['login', false],
    ['emergency.cancelled', false],
    ['emergency.expired', false],
    ['emergency.inherited', false],
    ['emergency.started.more', false],
  ])('%s → %s', (action, alarming) => {
    expect(isEmergencyEvent({ action })).toBe(alarming);
  });
});
