import { describe, expect, it } from 'vitest';
import { versionDownloadName } from './versionName';

describe('versionDownloadName', () => {
  it.each([
    ['report.pdf', '2024-03-05T10:00:00.000Z', 'report (2024-03-05).pdf'],
    ['archive.tar.gz', '2024-03-05T10:00:00.000Z', 'archive.tar (2024-03-05).gz'],
    ['.profile', '2024-03-05T10:00:00.000Z', '.profile (2024-03-05)'],
    ['notes', '2024-03-05T10:00:00.000Z', 'notes (2024-03-05)'],
    ['report.pdf', undefined, 'report.pdf'],
    ['report.pdf', '', 'report.pdf'],
  ])('%s saved at %s → %s', (name, savedAt, expected) => {
    expect(versionDownloadName(name, savedAt)).toBe(expected);
  });
});
