import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { Worker } from 'node:worker_threads';
import type { ImportAnswer, ImportRequest } from '../protocol';

export type FuzzOutcome =
  { kind: 'answer'; answer: ImportAnswer } | { kind: 'hang' } | { kind: 'crash'; message: string };

const readerWorker = new URL('./fuzzWorker.ts', import.meta.url).href;

/** The worker is TypeScript: it is loaded through tsx's loader. */
function tsxApiUrl(): string {
  const require = createRequire(import.meta.url);
  return pathToFileURL(join(dirname(require.resolve('tsx/package.json')), 'dist/esm/api/index.mjs'))
    .href;
}

/**
 * Runs import requests on a worker thread, one at a time, each within `caseLimitMs`. A case
 * that runs out of time or kills the thread is reported, and the next case gets a new thread.
 */
export class FuzzRunner {
  private worker: Worker | undefined;
  private ready: Promise<void> | undefined;
  private nextId = 0;

  constructor(
    private readonly caseLimitMs = 20_000,
    private readonly workerUrl = readerWorker,
  ) {}

  private start(): Worker {
    const url = JSON.stringify(this.workerUrl);
    const code = `import(${JSON.stringify(tsxApiUrl())}).then(({ tsImport }) => tsImport(${url}, ${url}))`;
    const worker = new Worker(code, {
      eval: true,
      resourceLimits: { maxOldGenerationSizeMb: 1024 },
    });
    worker.unref();
    this.ready = new Promise((resolve, reject) => {
      const onMessage = (message: { ready?: boolean }) => {
        if (!message.ready) return;
        worker.off('message', onMessage);
        resolve();
      };
      worker.on('message', onMessage);
      worker.once('error', reject);
    });
    this.worker = worker;
    return worker;
  }

  private stop() {
    void this.worker?.terminate();
    this.worker = undefined;
    this.ready = undefined;
  }

  /** Starts the thread ahead, so that its loading does not count against a case's time. */
  async warmUp(): Promise<void> {
    if (!this.worker) this.start();
    await this.ready;
  }

  async run(request: ImportRequest): Promise<FuzzOutcome> {
    const worker = this.worker ?? this.start();
    await this.ready;
    const id = (this.nextId += 1);
    return new Promise<FuzzOutcome>((resolve) => {
      const done = (outcome: FuzzOutcome) => {
        clearTimeout(timer);
        worker.off('message', onMessage);
        worker.off('error', onError);
        worker.off('exit', onExit);
        if (outcome.kind !== 'answer') this.stop();
        resolve(outcome);
      };
      const onMessage = (message: { id?: number; answer?: ImportAnswer }) => {
        if (message.id === id && message.answer) done({ kind: 'answer', answer: message.answer });
      };
      const onError = (error: Error) =>
        done({ kind: 'crash', message: String(error?.stack ?? error) });
      const onExit = (code: number) =>
        done({ kind: 'crash', message: `worker exited with ${code}` });
      const timer = setTimeout(() => done({ kind: 'hang' }), this.caseLimitMs);
      worker.on('message', onMessage);
      worker.on('error', onError);
      worker.on('exit', onExit);
      worker.postMessage({ id, request });
    });
  }

  close() {
    this.stop();
  }
}
