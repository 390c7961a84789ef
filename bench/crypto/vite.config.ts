import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// Bundles workload.ts with libsodium: an ES module for Node, a script for Chromium.
export default defineConfig({
  logLevel: 'error',
  build: {
    outDir: process.env.BENCH_OUT,
    emptyOutDir: true,
    minify: false,
    lib: {
      entry: resolve(import.meta.dirname, 'workload.ts'),
      name: 'cryptoBench',
      formats: ['es', 'iife'],
      fileName: (format) => `workload.${format}.js`,
    },
  },
});
