import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** Whether a command is on the PATH. */
export function hasCommand(name: string): boolean {
  try {
    execFileSync('sh', ['-c', `command -v ${name}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

/**
 * Tests that need Debian tools: skipped on a developer machine that lacks them, failing
 * clearly in CI, where `make` installs them.
 */
export function toolsMissing(...names: string[]): boolean {
  const missing = names.filter((name) => !hasCommand(name));
  if (missing.length === 0) return false;
  if (process.env.CI) {
    throw new Error(`${missing.join(', ')} missing: scripts/deps.sh installs them`);
  }
  return true;
}

/** A fresh temporary folder and a way to remove it. */
export function tempFolder(prefix: string): { path: string; remove: () => void } {
  const path = mkdtempSync(join(tmpdir(), prefix));
  return { path, remove: () => rmSync(path, { recursive: true, force: true }) };
}
