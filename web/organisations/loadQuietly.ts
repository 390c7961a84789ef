import type { ErrorContext } from '../core/errors';
import { failureSentence, type Runner } from '../ui/runner';

/**
 * Runs a load beside the screen's actions (the runner takes one action at a
 * time, loads would stop each other); a failure shows on the problem line.
 */
export function loadQuietly(runner: Runner, context: ErrorContext, load: () => Promise<unknown>) {
  load().catch((failure: unknown) => runner.setProblem(failureSentence(failure, context)));
}
