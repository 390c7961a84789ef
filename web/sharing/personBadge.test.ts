import { describe, expect, it } from 'vitest';
import { badgeOf, type BadgeFacts } from './personBadge';

describe('the badge of a person', () => {
  it.each<[BadgeFacts, string, boolean]>([
    [{ keyChanged: true, self: true, certified: true, verified: true }, 'key changed', true],
    [{ self: true, certified: true, verified: true }, 'you', false],
    [{ certified: true, verified: true }, 'checked by your organisation', false],
    [{ certified: true }, 'checked by your organisation', false],
    [{ verified: true }, 'checked', false],
    [{}, 'not checked', false],
    [{ keyChanged: false, verified: false }, 'not checked', false],
  ])('%j reads %s', (facts, text, warning) => {
    expect(badgeOf(facts)).toEqual({ text, warning });
  });
});
