import { describe, expect, it } from 'vitest';
import {
  confirmed,
  fromLocalInput,
  graceLabel,
  graceOptions,
  localInputValue,
  setTimeLine,
  startingTime,
} from './adminRules';

describe('graceLabel', () => {
  it.each([
    [0, 'None: destroy at once'],
    [60, '1 hour'],
    [1440, '1 day'],
    [4320, '3 days'],
    [10080, '7 days'],
    [90, '90 minutes'],
    [1, '1 minutes'],
  ])('labels %d as %s', (minutes, label) => {
    expect(graceLabel(minutes)).toBe(label);
  });

  it('offers the options in order', () => {
    expect(graceOptions.map((option) => option.minutes)).toEqual([0, 60, 1440, 4320, 10080]);
  });
});

describe('confirmed', () => {
  const vault = { id: 'abcdef0123456789', name: 'Work Stuff' };
  it.each([
    ['Work Stuff', true],
    ['Work Stuff ', false],
    [' Work Stuff', false],
    ['work stuff', false],
    ['', false],
  ])('%j confirms: %s', (typed, expected) => {
    expect(confirmed(typed, vault)).toBe(expected);
  });

  it.each([
    ['', false],
    [' ', false],
    ['abcdef01', true],
    ['abcdef01 ', false],
  ])('a vault without a readable name: %j confirms: %s', (typed, expected) => {
    expect(confirmed(typed, { ...vault, name: '' })).toBe(expected);
  });
});

describe('local times', () => {
  it('round-trips a local time to the minute', () => {
    const at = new Date(2027, 2, 4, 9, 5);
    expect(localInputValue(at)).toBe('2027-03-04T09:05');
    expect(fromLocalInput('2027-03-04T09:05')?.getTime()).toBe(at.getTime());
  });

  it.each(['', 'tomorrow', '2027-02-30T10:00', '2027-13-01T10:00'])('refuses %j', (text) => {
    expect(fromLocalInput(text)).toBeNull();
  });

  it('starts at the stored time, else a day from now', () => {
    const now = new Date(2027, 0, 31, 23, 30);
    expect(startingTime(null, now)).toBe('2027-02-01T23:30');
    const stored = new Date(2027, 5, 1, 8, 0).toISOString();
    expect(startingTime(stored, now)).toBe('2027-06-01T08:00');
  });

  it('names a grace that is not an option in minutes', () => {
    const at = new Date(2027, 5, 1, 8, 0).toISOString();
    expect(setTimeLine(at, 0)).toBe(`Set to destroy after ${new Date(at).toLocaleString()}. `);
    expect(setTimeLine(at, 90)).toContain(', then 90 minutes to cancel once your keys are used. ');
  });
});
