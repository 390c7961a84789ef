import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';

export default defineConfig({
  plugins: [preact()],
  test: {
    include: ['web/**/*.test.{ts,tsx}', 'desktop/**/*.test.{ts,tsx}', 'service/**/*.test.ts'],
    environment: 'node',
  },
});
