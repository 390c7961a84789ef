import { randomUUID } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export interface Mail {
  to: string;
  subject: string;
  body: string;
}

/** Where the service puts an e-mail it would send. */
export type MailDrop = (mail: Mail) => void;

/**
 * The service sends no e-mail: each message is written as a file of its own
 * ("<time>-<id>.txt", owner-readable only) into `folder`, where tests and
 * developers pick the links up. Without a folder messages go nowhere.
 *
 * A message names the App's pages by path, each on a line of its own; with a
 * `webOrigin` (where the service offers the pages to browsers) those lines
 * become whole links that open in a browser.
 */
export function folderMailDrop(
  folder: string | undefined,
  now: () => number,
  webOrigin?: string,
): MailDrop {
  if (!folder) return () => {};
  return ({ to, subject, body }) => {
    mkdirSync(folder, { recursive: true, mode: 0o700 });
    const text = `To: ${to}\nSubject: ${subject}\n\n${withLinks(body, webOrigin)}\n`;
    writeFileSync(join(folder, `${now()}-${randomUUID()}.txt`), text, { mode: 0o600 });
  };
}

function withLinks(body: string, webOrigin: string | undefined): string {
  if (!webOrigin) return body;
  return body
    .split('\n')
    .map((line) => (/^\/[^\s/]/.test(line) ? webOrigin + line : line))
    .join('\n');
}
