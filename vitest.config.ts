import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';

export default defineConfig({
  plugins: [preact()],
  test: {
    include: ['web/**/*.test.{ts,tsx}', 'desktop/**/*.test.{ts,tsx}', 'service/**/*.test.ts'],
    environment: 'node',
    // Key derivation and service round trips run long on a small, busy CI machine.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
