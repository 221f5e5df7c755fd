import { defineConfig } from 'vitest/config';

// esbuild compiles the TypeScript and JSX (automatic runtime): no React
// plugin is needed for a build, and the development server does without
// fast refresh. tsc only checks (scripts/test runs it with --noEmit).
// The script is written in ASCII, its other characters as escapes (the same
// strings): the engine then holds its source in one byte a character rather
// than two, and reads it the faster way.
export default defineConfig({
  esbuild: { jsx: 'automatic', charset: 'ascii' },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The shell serves assets from memory: the page, one stylesheet, the
    // entry script and the chunks it loads on demand, all embedded.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/test/setup.ts'],
    // A limit for a test that hangs, not a measure of speed: a component
    // test that renders a whole view takes seconds on a machine whose every
    // core is busy.
    testTimeout: 30000,
  },
});
