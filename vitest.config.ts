import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';

export default defineConfig({
  plugins: [preact()],
  test: {
    include: ['web/**/*.test.{ts,tsx}', 'desktop/**/*.test.{ts,tsx}', 'service/**/*.test.ts'],
    environment: 'node',
    // A limit that only a hang reaches: key derivation, large inputs and the
    // browser tests take many times longer on a small or busy machine, and the
    // benchmarks, not these tests, judge speed.
    testTimeout: 180_000,
    hookTimeout: 180_000,
  },
});
