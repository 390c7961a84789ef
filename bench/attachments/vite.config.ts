import { resolve } from 'node:path';
import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';

// Bundles the page side, components and libsodium included, as one script.
export default defineConfig({
  logLevel: 'error',
  plugins: [preact()],
  build: {
    outDir: process.env.BENCH_OUT,
    emptyOutDir: true,
    minify: false,
    lib: {
      entry: resolve(import.meta.dirname, 'page.tsx'),
      name: 'attachmentsBenchBundle',
      formats: ['iife'],
      fileName: () => 'page.js',
    },
  },
});
