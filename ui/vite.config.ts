import type { Plugin } from 'vite';
import { configDefaults, defineConfig } from 'vitest/config';

// Files about calendar days run once in each of two zones, far west and far east of Greenwich.
const zoned = '**/*.zoned.test.{ts,tsx}';
const inZone = (zone: string) => ({
  extends: true as const,
  test: { name: zone, include: [zoned], env: { TZ: zone } },
});

// The start page's first paint waits for neither the style sheet nor the rest of the page. The
// sheet is asked for as a print sheet, which the first script applies to the screen once loaded.
// The rest of the page (the chunk of app/start.tsx) is fetched, not run, while the splash paints,
// so that the first script finds it at hand.
const startPageLoading: Plugin = {
  name: 'start-page-loading',
  transformIndexHtml: {
    order: 'post',
    handler: (html, context) => {
      const page = html.replace(/<link rel="stylesheet"(?![^>]*\bmedia=)/g, '<link rel="stylesheet" media="print"');
      const rest = Object.values(context.bundle ?? {}).find(
        (file) => file.type === 'chunk' && file.moduleIds.some((id) => id.endsWith('/app/start.tsx')),
      );
      if (!rest) return page;
      return {
        html: page,
        tags: [{ tag: 'link', attrs: { rel: 'preload', as: 'script', crossorigin: true, href: `/${rest.fileName}` }, injectTo: 'head' }],
      };
    },
  },
};

// The host embeds every built file: index.html, one style sheet, the first
// script and each view's own script, loaded when its route first opens.
export default defineConfig({
  base: '/',
  plugins: [startPageLoading],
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
