// The page's lint: the layers of src/ are checked, beside the recommended
// checks of JavaScript and TypeScript (without type information, so that a
// run takes seconds).
//
// The layers, lowest first. Each may import those below it, never one
// above or beside it:
//
//   platform   the shell's bridge, errors and stored preferences
//   contract   the records, commands, error codes and events of the core,
//              written by the native build from the core's declarations
//              (src/contract/index.ts): it calls the shell through platform
//   model      the pure operations over the records (their types re-exported
//              from the contract) and the page's own names for parts of them
//   commands   the core's commands and events
//   state      the stores
//   features   the views; one feature reaches another only through its
//              index.ts
//
// toolkit, the pieces every view stands on, is beside commands and state:
// above platform, contract and model, below the features. settings.ts (the build's
// settings) imports nothing, and any layer may import it. main.tsx puts the
// page together from the layers and styles/, which nothing else imports.
// Tests (*.test.*) stand above everything and may import anything. The
// test support (test/ and the shell's fixture) stands above the layers it
// fakes and beside the features, and only tests and test support import it.
// A module's imports of its own files are not checked.
//
// The page's own rules, in lint/: every field of the views that takes text
// is the toolkit's TextInput or TextArea (`page/text-fields`), and an
// element's title takes its text from tooltip() (`page/bounded-tooltips`).

import js from '@eslint/js';
import boundaries from 'eslint-plugin-boundaries';
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';
import { boundedTooltips } from './lint/boundedTooltips.js';
import { textFields } from './lint/textFields.js';

// The page's own rules.
const page = { rules: { 'text-fields': textFields, 'bounded-tooltips': boundedTooltips } };

const TESTS = ['src/**/*.test.ts', 'src/**/*.test.tsx'];
const TEST_SUPPORT = ['src/test/**', 'src/features/shell/shellFixture.tsx'];

const layers = (...types) => types.map((type) => ({ to: { element: { type } } }));
const featureIndex = { to: { element: { type: 'feature', fileInternalPath: 'index.ts' } } };

export default defineConfig(
  { ignores: ['dist/**'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // As tsc has it: a parameter, or a member left out of a rest, may go
      // unused when its name starts with "_".
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', ignoreRestSiblings: true }],
    },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: TESTS,
    plugins: { boundaries },
    settings: {
      'import/resolver': { node: { extensions: ['.ts', '.tsx'] } },
      'boundaries/elements': [
        { type: 'platform', pattern: 'src/platform' },
        { type: 'contract', pattern: 'src/contract' },
        { type: 'model', pattern: 'src/model' },
        { type: 'commands', pattern: 'src/commands' },
        { type: 'toolkit', pattern: 'src/toolkit' },
        { type: 'state', pattern: 'src/state' },
        { type: 'feature', pattern: 'src/features/*', capture: ['feature'] },
        { type: 'testSupport', pattern: 'src/test' },
        { type: 'styles', pattern: 'src/styles' },
        // main.tsx, settings.ts and env.d.ts.
        { type: 'root', pattern: 'src' },
      ],
      'boundaries/files': [
        { category: 'settings', pattern: 'src/settings.ts' },
        { category: 'main', pattern: 'src/main.tsx' },
        { category: 'testSupport', pattern: TEST_SUPPORT },
      ],
    },
    rules: {
      'boundaries/dependencies': [
        'error',
        {
          default: 'disallow',
          policies: [
            { from: { element: { type: 'contract' } }, allow: layers('platform') },
            { from: { element: { type: 'model' } }, allow: layers('platform', 'contract') },
            { from: { element: { type: 'commands' } }, allow: layers('platform', 'contract', 'model') },
            { from: { element: { type: 'toolkit' } }, allow: layers('platform', 'contract', 'model') },
            { from: { element: { type: 'state' } }, allow: layers('platform', 'contract', 'model', 'commands') },
            { from: { element: { type: 'feature' } }, allow: [...layers('platform', 'contract', 'model', 'commands', 'toolkit', 'state'), featureIndex] },
            { from: { file: { categories: 'main' } }, allow: [...layers('platform', 'contract', 'model', 'commands', 'toolkit', 'state', 'styles'), featureIndex] },
            {
              from: { file: { categories: 'testSupport' } },
              allow: [...layers('platform', 'contract', 'model', 'commands', 'toolkit', 'state'), { to: { file: { categories: 'testSupport' } } }],
            },
            { allow: { to: { file: { categories: 'settings' } } } },
          ],
        },
      ],
    },
  },
  {
    files: ['src/features/**/*.tsx'],
    ignores: TESTS,
    plugins: { page },
    rules: { 'page/text-fields': 'error' },
  },
  {
    files: ['src/**/*.tsx'],
    ignores: TESTS,
    plugins: { page },
    rules: { 'page/bounded-tooltips': 'error' },
  },
);
