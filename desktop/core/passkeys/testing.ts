// The independent passkey verifier (Debian's python3-cryptography and
// python3-cbor2), for tests of passkeys made anywhere.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';

export const verifierScript = join(
  import.meta.dirname,
  '../../../tests/passkeys/verify_passkey.py',
);

export interface VerifierAnswer {
  ok: boolean;
  problems: string[];
  status: number;
}

/** Runs the verifier on {rpId, uv, registration, assertions}; its answer and exit status. */
export function verifyWithPython(request: unknown): VerifierAnswer {
  const run = spawnSync('/usr/bin/python3', [verifierScript], {
    input: JSON.stringify(request),
    encoding: 'utf8',
  });
  if (run.error) throw run.error;
  const answer = JSON.parse(run.stdout) as { ok: boolean; problems: string[] };
  return { ...answer, status: run.status ?? -1 };
}
