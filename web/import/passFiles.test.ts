import { describe, expect, it } from 'vitest';
import { passFiles, type SelectedFile } from './passFiles';

const file = (
  webkitRelativePath: string,
  name = webkitRelativePath.split('/').pop()!,
): SelectedFile => ({
  name,
  webkitRelativePath,
  arrayBuffer: async () => new TextEncoder().encode(webkitRelativePath).buffer as ArrayBuffer,
});

describe('passFiles', () => {
  it('keeps the .gpg entries by their path inside the chosen folder', async () => {
    const chosen = await passFiles([
      file('.password-store/email/work.gpg'),
      file('.password-store/Bank.GPG'),
      file('.password-store/.gpg-id'),
      file('.password-store/.git/objects/ab.gpg'),
      file('.password-store/sub/.hidden.gpg'),
      file('.password-store/readme.txt'),
      file('', 'single.gpg'),
    ]);
    expect(chosen.map((entry) => entry.path)).toEqual(['email/work.gpg', 'Bank.GPG', 'single.gpg']);
    expect(new TextDecoder().decode(chosen[0]!.bytes)).toBe('.password-store/email/work.gpg');
  });

  it('finds nothing in a folder of dot-paths', async () => {
    expect(await passFiles([file('store/.gpg-id'), file('store/.git/config')])).toEqual([]);
  });
});
