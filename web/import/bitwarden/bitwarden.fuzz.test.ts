import { afterAll, describe, expect, it } from 'vitest';
import { cheapArgon2 } from '../fuzz/cheapArgon2';
import { FuzzRunner } from '../fuzz/fuzzRunner';
import { fuzzFixture, fuzzTestTimeoutMs } from '../fuzz/harness';
import { bitwardenFixtures } from './bitwardenFixtures';

const runner = new FuzzRunner();
afterAll(() => runner.close());

describe('Bitwarden import under fuzzing', async () => {
  // Made with the fuzz runs' stand-in Argon2, so that the right password opens them there.
  const fixtures = await bitwardenFixtures(cheapArgon2);

  it('opens the unmutated fixtures', async () => {
    for (const { request } of fixtures) {
      expect(await runner.run(request)).toMatchObject({ kind: 'answer', answer: { ok: true } });
    }
  });

  it.each(fixtures)(
    'answers every mutation of the $label export',
    async (fixture) => {
      await fuzzFixture(runner, fixture);
    },
    fuzzTestTimeoutMs,
  );
});
