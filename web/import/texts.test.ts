import { describe, expect, it } from 'vitest';
import { importErrorCodes } from './protocol';
import { importErrorText, importErrorTexts, skipReasonText, typePlural } from './texts';

describe('import texts', () => {
  it('has a text for every code the screen can meet', () => {
    for (const code of [...importErrorCodes, 'timeout'] as const) {
      expect(importErrorTexts[code]).toMatch(/\.$/);
    }
    expect(importErrorText('no_such_code')).toBe(importErrorTexts.bad_file);
    expect(importErrorText('toString')).toBe(importErrorTexts.bad_file);
  });

  it.each([
    [skipReasonText('deleted'), "in the other manager's bin"],
    [skipReasonText('strange'), 'strange'],
    [typePlural('identity'), 'identities'],
    [typePlural('document'), 'document'],
  ])('reads %j', (text, expected) => expect(text).toBe(expected));
});
