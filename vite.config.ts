import { resolve } from 'node:path';
import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';

// The pages are served from the executable's embedded-file table, so the build
// must be self-contained: relative asset addresses, no inline scripts or styles.
export default defineConfig({
  root: resolve(import.meta.dirname, 'web'),
  base: './',
  plugins: [preact()],
  build: {
    outDir: resolve(import.meta.dirname, 'dist'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: true },
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, 'web/index.html'),
        quick: resolve(import.meta.dirname, 'web/quick.html'),
      },
    },
  },
});
