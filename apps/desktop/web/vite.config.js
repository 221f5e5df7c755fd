import { defineConfig } from 'vite';

// JSX goes through esbuild's automatic runtime: no React plugin is needed
// for a build, and the development server does without fast refresh.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The shell serves assets from memory: one script, one stylesheet.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: 'node',
    include: ['src/**/*.test.js'],
  },
});
