// A worker thread that reads one export at a time for the fuzz tests, so that a case
// that hangs or crashes can be stopped without taking the test run with it.
import { parentPort } from 'node:worker_threads';
import type { ImportRequest } from '../protocol';
import { safeRunImport } from '../worker/runImport';
import { cheapArgon2 } from './cheapArgon2';

parentPort?.on('message', async ({ id, request }: { id: number; request: ImportRequest }) => {
  const answer = await safeRunImport(request, { argon2: cheapArgon2 });
  parentPort?.postMessage({ id, answer });
});
parentPort?.postMessage({ ready: true });
