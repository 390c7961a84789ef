// A stand-in reader thread for the runner's own tests: it answers, stalls, or dies on request.
import { parentPort } from 'node:worker_threads';

parentPort?.on('message', ({ id, request }: { id: number; request: { name?: string } }) => {
  if (request.name === 'stall') return;
  if (request.name === 'die') process.exit(3);
  parentPort?.postMessage({ id, answer: { ok: false, code: request.name } });
});
parentPort?.postMessage({ ready: true });
