import { resolve } from 'node:path';
import { defineConfig } from 'vite';

// Bundles the page side of the web view mode as one script.
export default defineConfig({
  logLevel: 'error',
  build: {
    outDir: process.env.BENCH_OUT,
    emptyOutDir: true,
    minify: false,
    lib: {
      entry: resolve(import.meta.dirname, 'webview.ts'),
      name: 'kitPdfBenchBundle',
      formats: ['iife'],
      fileName: () => 'webview.js',
    },
  },
});
