import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { folderMailDrop } from './mailDrop';

let folder: string | undefined;
afterEach(async () => {
  if (folder) await rm(folder, { recursive: true, force: true });
});

async function dropped(webOrigin?: string): Promise<string> {
  folder = await mkdtemp(join(tmpdir(), 'mail-'));
  folderMailDrop(
    folder,
    () => 1,
    webOrigin,
  )({
    to: 'ann@example.com',
    subject: 'Hello',
    body: 'Open this link:\n/recover/abc\n\nNot a link: /join in a sentence.',
  });
  const [name] = await readdir(folder);
  return readFile(join(folder, name!), 'utf8');
}

describe('the mail drop', () => {
  it('writes the message with the App paths as they are', async () => {
    expect(await dropped()).toBe(
      'To: ann@example.com\nSubject: Hello\n\nOpen this link:\n/recover/abc\n\n' +
        'Not a link: /join in a sentence.\n',
    );
  });

  it('turns paths on a line of their own into links at the web address', async () => {
    const text = await dropped('http://127.0.0.1:8787');
    expect(text).toContain('\nhttp://127.0.0.1:8787/recover/abc\n');
    expect(text).toContain('Not a link: /join in a sentence.');
  });
});
