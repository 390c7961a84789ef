// The fuzz worker thread for KeePass files: like the shared one, with both key
// derivations cheap, so that mutated work factors cannot eat the time budget.
import { parentPort } from 'node:worker_threads';
import { cheapArgon2 } from './cheapArgon2';
import type { ImportRequest } from '../protocol';
import { safeRunImport } from '../worker/runImport';
import { useCheapAesKdf } from '../kdbx/cheapAesKdf';

useCheapAesKdf();
parentPort?.on('message', async ({ id, request }: { id: number; request: ImportRequest }) => {
  const answer = await safeRunImport(request, { argon2: cheapArgon2 });
  parentPort?.postMessage({ id, answer });
});
parentPort?.postMessage({ ready: true });
