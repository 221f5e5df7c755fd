import { readFileSync } from 'node:fs';
import { defineConfig } from 'vite';

// The program's version is written once, in project(VERSION) of the top
// CMakeLists.txt; the page reads it as __QUORVANE_VERSION__.
const cmakeLists = readFileSync(new URL('../../../CMakeLists.txt', import.meta.url), 'utf8');
const version = /project\(\s*quorvane\s+VERSION\s+([0-9.]+)/.exec(cmakeLists)?.[1];
if (!version) throw new Error('CMakeLists.txt declares no project(VERSION)');

// JSX goes through esbuild's automatic runtime: no React plugin is needed
// for a build, and the development server does without fast refresh.
export default defineConfig({
  esbuild: { jsx: 'automatic' },
  define: { __QUORVANE_VERSION__: JSON.stringify(version) },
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
