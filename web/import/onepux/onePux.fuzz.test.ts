import { afterAll, describe, it } from 'vitest';
import { FuzzRunner } from '../fuzz/fuzzRunner';
import { fuzzBudgetMs, fuzzFixture } from '../fuzz/harness';
import { onePuxArchive, twoVaultExport } from './onePuxFixtures';

const runner = new FuzzRunner();
afterAll(() => runner.close());

describe('1Password import under fuzzing', () => {
  it(
    'answers every mutation of a .1pux export',
    async () => {
      await fuzzFixture(runner, {
        label: '1pux',
        request: { name: 'export.1pux', bytes: onePuxArchive(twoVaultExport) },
      });
    },
    fuzzBudgetMs + 30_000,
  );
});
