import { describe, expect, it } from 'vitest';
import { ApiError } from '../core/api';
import {
  loadFailureSentence,
  NO_SUCH_REQUEST,
  partsInUse,
  partsStillMissing,
  requestCodeOf,
  storedPartsLine,
} from './requestView';

describe('request view', () => {
  it.each([
    ['/emergency/r/abcd-efgh-2345-6789', 'ABCD-EFGH-2345-6789'],
    ['/emergency/r/ABCD', 'ABCD'],
    ['/emergency/r/', null],
    ['/emergency', null],
    ['/emergency/r/AB%20CD', null],
    ['/emergency/r/ABCD/extra', null],
  ])('reads the request code of %s', (path, code) => {
    expect(requestCodeOf(path)).toBe(code);
  });

  it('reads an unknown and a malformed code alike', () => {
    expect(loadFailureSentence(new ApiError(404, 'not_found'))).toBe(NO_SUCH_REQUEST);
    expect(loadFailureSentence(new ApiError(400, 'bad_request'))).toBe(NO_SUCH_REQUEST);
    expect(loadFailureSentence(new ApiError(0, 'offline'))).not.toBe(NO_SUCH_REQUEST);
  });

  it('asks only for the parts this browser does not hold', () => {
    expect(partsStillMissing(3, ['a'])).toBe(2);
    expect(partsStillMissing(2, ['a', 'b', 'c'])).toBe(0);
    expect(partsInUse(['a'], [' b ', '  ', 'c'])).toEqual(['a', 'b', 'c']);
  });

  it.each([
    [0, ''],
    [1, '1 key part was entered in this browser already.'],
    [2, '2 key parts were entered in this browser already.'],
  ])('says how many parts %i are held', (count, line) => {
    expect(storedPartsLine(count)).toBe(line);
  });
});
