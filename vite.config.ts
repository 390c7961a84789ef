import { resolve } from 'node:path';
import { defineConfig } from 'vite';
import preact from '@preact/preset-vite';

const here = import.meta.dirname;

// The desktop pages are served from the executable's embedded-file table, so
// that build must be self-contained: relative asset addresses, no inline
// scripts or styles. `--mode web` builds the App alone for browsers instead,
// into dist-web/, with absolute addresses so that any path of the App can load it.
export default defineConfig(({ mode }) =>
  mode === 'web'
    ? {
        root: resolve(here, 'web/browser'),
        publicDir: resolve(here, 'web/public'),
        base: '/',
        plugins: [preact()],
        build: {
          outDir: resolve(here, 'dist-web'),
          emptyOutDir: true,
          assetsInlineLimit: 0,
        },
      }
    : {
        root: resolve(here, 'web'),
        base: './',
        plugins: [preact()],
        build: {
          outDir: resolve(here, 'dist'),
          emptyOutDir: true,
          assetsInlineLimit: 0,
          modulePreload: { polyfill: true },
          rollupOptions: {
            input: {
              main: resolve(here, 'web/index.html'),
              quick: resolve(here, 'web/quick.html'),
            },
          },
        },
      },
);
