// One import in a process of its own, as the screen gives each export a worker of
// its own: prints the reader's time, its peak memory and what it answered.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { performance } from 'node:perf_hooks';
import type { ImportRequest, PassFile } from '../../web/import/protocol';
import { safeRunImport } from '../../web/import/worker/runImport';

const [path, unlockJson] = process.argv.slice(2);
if (!path) throw new Error('usage: parse.ts <file or pass folder> [unlock fields as JSON]');
const unlock = JSON.parse(unlockJson ?? '{}') as Partial<ImportRequest> & { keyPath?: string };

function passFolder(folder: string): PassFile[] {
  const files: PassFile[] = [];
  const walk = (at: string) => {
    for (const name of readdirSync(at)) {
      if (name.startsWith('.')) continue;
      const full = join(at, name);
      if (statSync(full).isDirectory()) walk(full);
      else if (name.endsWith('.gpg'))
        files.push({ path: relative(folder, full), bytes: readFileSync(full) });
    }
  };
  walk(folder);
  return files;
}

const { keyPath, ...fields } = unlock;
const request: ImportRequest = statSync(path).isDirectory()
  ? { format: 'pass', files: passFolder(path), ...fields }
  : { name: path, bytes: new Uint8Array(readFileSync(path)), ...fields };
if (keyPath) request.privateKey = readFileSync(keyPath, 'utf8');
const before = process.resourceUsage().maxRSS;
const start = performance.now();
const answer = await safeRunImport(request);
const ms = performance.now() - start;
const peak = process.resourceUsage().maxRSS;
console.log(
  JSON.stringify({
    ms,
    peakMiB: peak / 1024,
    growthMiB: (peak - before) / 1024,
    items: answer.ok ? answer.result.items.length : 0,
    code: answer.ok ? null : answer.code,
  }),
);
