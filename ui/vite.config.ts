import type { Plugin } from 'vite';
import { configDefaults, defineConfig } from 'vitest/config';

// Files about calendar days run once in each of two zones, far west and far east of Greenwich.
const zoned = '**/*.zoned.test.{ts,tsx}';
const inZone = (zone: string) => ({
  extends: true as const,
  test: { name: zone, include: [zoned], env: { TZ: zone } },
});

// The style sheet must not hold the splash's first paint: it is asked for as a print sheet,
// and the first script applies it to the screen once it has loaded.
const styleSheetAfterFirstPaint: Plugin = {
  name: 'style-sheet-after-first-paint',
  transformIndexHtml: {
    order: 'post',
    handler: (html) => html.replace(/<link rel="stylesheet"(?![^>]*\bmedia=)/g, '<link rel="stylesheet" media="print"'),
  },
};

// The host embeds every built file: index.html, one style sheet, the first
// script and each view's own script, loaded when its route first opens.
export default defineConfig({
  base: '/',
  plugins: [styleSheetAfterFirstPaint],
  publicDir: false,
  esbuild: { jsx: 'automatic' },
  build: {
    outDir: 'dist',
    sourcemap: false,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    rollupOptions: {
      // The UI libraries mark their modules "use client"; a page without server parts has no use for it.
      onwarn(warning, warn) {
        if (warning.code !== 'MODULE_LEVEL_DIRECTIVE') warn(warning);
      },
    },
  },
  test: {
    environment: 'jsdom',
    // A loaded machine (CI beside the builds) can take seconds over one render; the
    // tests wait on conditions, so a long limit only changes how a real hang ends.
    testTimeout: 30_000,
    setupFiles: ['./vitest.setup.ts'],
    projects: [
      { extends: true, test: { name: 'page', exclude: [...configDefaults.exclude, zoned] } },
      inZone('America/Los_Angeles'),
      inZone('Pacific/Auckland'),
    ],
  },
});
