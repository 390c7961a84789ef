import { basename, extname, resolve } from 'node:path';
import { defineConfig, type PluginOption } from 'vite';

/**
 * The build of a benchmark's page side: `entry` in `folder`, with everything
 * it imports, as one unminified script named after the entry (page.tsx gives
 * page.js), exposing its exports as the global `name`, written to BENCH_OUT.
 */
export function pageBundle(
  folder: string,
  entry: string,
  name: string,
  plugins: PluginOption[] = [],
) {
  return defineConfig({
    logLevel: 'error',
    plugins,
    build: {
      outDir: process.env.BENCH_OUT,
      emptyOutDir: true,
      minify: false,
      lib: {
        entry: resolve(folder, entry),
        name,
        formats: ['iife'],
        fileName: () => `${basename(entry, extname(entry))}.js`,
      },
    },
  });
}
