// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ApiError } from '../core/api';
import { CryptoError } from '../core/crypto';
import { Button } from './Button';
import { ProblemLine } from './ProblemLine';
import {
  failureSentence,
  Problem,
  STILL_RUNNING,
  useClearedOnRecovery,
  useRunner,
  type Runner,
} from './runner';
import { button, click, mount, problemOf, queryButton, unmountAll, until } from './testing';

afterEach(unmountAll);

describe('failureSentence', () => {
  it.each([
    [
      'a refusal of the service',
      new ApiError(401, 'bad_code'),
      'That code is not right. Codes change every 30 seconds; use the one showing now.',
    ],
    [
      'a cryptographic failure',
      new CryptoError('KEY_MISMATCH', 'x'),
      'The server returned keys that do not belong to this account. Do not continue; contact Tessalock support.',
    ],
    [
      'a cancelled passkey prompt',
      new DOMException('x', 'NotAllowedError'),
      'That was cancelled, or it timed out. Try again and complete the prompt on your device.',
    ],
    [
      'a plain error without a code',
      new Error('No passkey was offered.'),
      'That did not work. Please try again.',
    ],
    [
      'a sentence of the page',
      new Problem('Your phone did not answer in time.'),
      'Your phone did not answer in time.',
    ],
    ['something that is not an error', 'odd', 'Something went wrong. Please try again.'],
  ])('gives %s its sentence', (_, failure, sentence) => {
    expect(failureSentence(failure)).toBe(sentence);
  });

  it('tells the context when the session ran out', () => {
    let expired = 0;
    expect(failureSentence(new ApiError(401, 'not_signed_in'), { expired: () => expired++ })).toBe(
      'You were signed out after a period of inactivity. Please sign in again.',
    );
    expect(expired).toBe(1);
  });
});

describe('useRunner', () => {
  let runner: Runner;
  function Page() {
    runner = useRunner();
    return (
      <>
        <ProblemLine problem={runner.problem} />
        <Button disabled={runner.busy} busy={runner.busy} busyLabel="Working…">
          Go
        </Button>
      </>
    );
  }

  it('is busy while the action runs, shows its failure, and clears it on the next run', async () => {
    const page = await mount(<Page />);
    let finish!: () => void;
    const running = runner.run(() => new Promise<void>((resolve) => (finish = resolve)));
    await until(() => !!queryButton(page, 'Working…')?.disabled);
    const second = vi.fn(async () => 'second');
    expect(await runner.run(second)).toBeUndefined();
    expect(second).not.toHaveBeenCalled();
    await until(() => problemOf(page) === STILL_RUNNING);
    finish();
    await running;
    await until(() => !!page.querySelector('button:not([disabled])'));
    expect(button(page, 'Go').getAttribute('aria-busy')).toBeNull();

    await runner.run(() => Promise.reject(new ApiError(429, 'rate_limited')));
    await until(() => problemOf(page) !== null);
    expect(problemOf(page)).toBe('Too many attempts. Wait a few minutes and try again.');
    expect(await runner.run(async () => 7)).toBe(7);
    await until(() => problemOf(page) === null);
    await click(button(page, 'Go'));
  });
});

describe('useClearedOnRecovery', () => {
  let runner: Runner;
  function Page({ failing }: { failing: boolean }) {
    runner = useRunner();
    useClearedOnRecovery(runner, failing);
    return <ProblemLine problem={runner.problem} />;
  }

  it('clears the problem once synchronisation goes through after failing, and only then', async () => {
    const host = await mount(<Page failing={false} />);
    const rerender = (failing: boolean) => act(() => render(<Page failing={failing} />, host));
    const failed = () => runner.run(() => Promise.reject(new Error('No answer.')));
    await failed();
    await until(() => problemOf(host) === 'That did not work. Please try again.');
    await rerender(true);
    await failed();
    await until(() => problemOf(host) !== null);
    await rerender(true);
    expect(problemOf(host)).toBe('That did not work. Please try again.');
    await rerender(false);
    await until(() => problemOf(host) === null);
  });
});
