import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// Bundles the page side, estimator and site list included, as one script.
export default defineConfig({
  logLevel: 'error',
  build: {
    outDir: process.env.BENCH_OUT,
    emptyOutDir: true,
    minify: false,
    lib: {
      entry: resolve(import.meta.dirname, 'page.ts'),
      name: 'healthBenchBundle',
      formats: ['iife'],
      fileName: () => 'page.js',
    },
  },
});
