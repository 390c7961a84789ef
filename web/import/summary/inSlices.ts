import { yieldToPage } from '../../core/slices';

/** Work done a step at a time: each step yields how much of it is done. */
export type Steps<T> = Generator<number, T>;

/** Entries between two looks at the clock. */
export const stepSize = 32;

/** Runs the steps to their end at once. */
export function runSteps<T>(steps: Steps<T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

export interface SliceOptions {
  /** Told how much of how much is done, between slices. */
  onProgress?: (done: number, of: number) => void;
  /** How long one slice may keep the page. */
  sliceMs?: number;
  /** Lets the page do its other work; the next slice starts after it. */
  pause?: () => Promise<void>;
}

/** Runs the steps in short slices, so that a large file never keeps the page from answering. */
export async function runInSlices<T>(
  steps: Steps<T>,
  of: number,
  { onProgress, sliceMs = 8, pause = yieldToPage }: SliceOptions = {},
): Promise<T> {
  let deadline = performance.now() + sliceMs;
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (performance.now() >= deadline) {
      onProgress?.(step.value, of);
      await pause();
      deadline = performance.now() + sliceMs;
    }
  }
}
