import { describe, expect, it } from 'vitest';
import {
  PREF_KEYS,
  readActiveEnvironments,
  readCodePanelOpen,
  readIndent,
  readLayout,
  readPaneSize,
  takeLegacyActiveEnvironmentId,
} from './prefs';
import { SIDEBAR_PANE } from '../toolkit/panes';

const store = (key: string, text: string | null) => {
  if (text === null) window.localStorage.removeItem(key);
  else window.localStorage.setItem(key, text);
};

describe('stored preferences read as valid values', () => {
  it.each([
    ['12.7', 200],
    [null, 280],
    ['', 200],
    ['300.4', 300],
    ['300.5', 301],
    ['9000', 480],
    ['-5', 200],
    ['wide', 280],
    ['Infinity', 280],
    ['12px', 280],
  ])('sidebar size stored as %j reads %d', (text, expected) => {
    store(PREF_KEYS.splitPrefix + 'sidebar', text);
    expect(readPaneSize('sidebar', SIDEBAR_PANE)).toBe(expected);
  });

  it.each([
    ['side', 'side'],
    ['Side', 'stacked'],
    ['stacked', 'stacked'],
    [null, 'stacked'],
  ])('layout %j reads %s', (text, expected) => {
    store(PREF_KEYS.layout, text);
    expect(readLayout()).toBe(expected);
  });

  it.each([
    ['2', 2],
    ['4', 4],
    [' 2', 4],
    [null, 4],
  ])('indent %j reads %d', (text, expected) => {
    store(PREF_KEYS.indent, text);
    expect(readIndent()).toBe(expected);
  });

  it.each([
    ['closed', false],
    ['Closed', true],
    ['open', true],
    [null, true],
  ])('code panel %j reads open = %s', (text, expected) => {
    store(PREF_KEYS.codePanel, text);
    expect(readCodePanelOpen()).toBe(expected);
  });

  it.each([
    ['{"p1":"e1","p2":7,"p3":null}', { p1: 'e1' }],
    ['["e1"]', {}],
    ['null', {}],
    ['42', {}],
    ['{not json', {}],
    [null, {}],
  ])('active environments %j read as %j', (text, expected) => {
    store(PREF_KEYS.activeEnvironmentByProject, text);
    expect(readActiveEnvironments()).toEqual(expected);
  });

  it('reads the older single active environment once, then removes it', () => {
    store(PREF_KEYS.legacyActiveEnvironmentId, 'e1');
    expect(takeLegacyActiveEnvironmentId()).toBe('e1');
    expect(takeLegacyActiveEnvironmentId()).toBeNull();
  });

  it('falls back to defaults when storage refuses to be read', () => {
    const original = Object.getOwnPropertyDescriptor(window, 'localStorage')!;
    Object.defineProperty(window, 'localStorage', {
      configurable: true,
      get() {
        throw new Error('SecurityError');
      },
    });
    try {
      expect([readLayout(), readIndent(), readPaneSize('sidebar', SIDEBAR_PANE)]).toEqual(['stacked', 4, 280]);
    } finally {
      Object.defineProperty(window, 'localStorage', original);
    }
  });
});
