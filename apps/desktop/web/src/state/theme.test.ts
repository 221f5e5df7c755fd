import { afterEach, describe, expect, it, vi } from 'vitest';
import { PREF_KEYS } from '../platform';
import { createThemeStore, effectiveTheme } from './theme';

function darkPlatform(dark: boolean) {
  const listeners: ((e: { matches: boolean }) => void)[] = [];
  const query = {
    matches: dark,
    addEventListener: (_: string, l: (e: { matches: boolean }) => void) => listeners.push(l),
  };
  vi.stubGlobal('matchMedia', () => query);
  return (next: boolean) => {
    query.matches = next;
    for (const l of listeners) l({ matches: next });
  };
}

afterEach(() => vi.unstubAllGlobals());

describe('ThemeStore', () => {
  it.each([
    ['Light', false, 'dark', 'dark'],
    [null, false, 'dark', 'dark'],
    ['light', true, 'light', 'light'],
    ['system', true, 'system', 'dark'],
    ['system', false, 'system', 'light'],
  ])('stored %j on a platform dark = %s: data-theme %s, effective %s', (text, dark, attribute, effective) => {
    darkPlatform(dark);
    if (text !== null) window.localStorage.setItem(PREF_KEYS.theme, text);
    const store = createThemeStore();
    expect(document.documentElement.getAttribute('data-theme')).toBe(attribute);
    expect(effectiveTheme(store.getState())).toBe(effective);
  });

  it('follows the platform live under "system", and is light without media queries', () => {
    const change = darkPlatform(false);
    window.localStorage.setItem(PREF_KEYS.theme, 'system');
    const store = createThemeStore();
    change(true);
    expect(effectiveTheme(store.getState())).toBe('dark');
    vi.stubGlobal('matchMedia', undefined);
    expect(effectiveTheme(createThemeStore().getState())).toBe('light');
  });

  it('writes a new preference to storage and to the document root', () => {
    darkPlatform(false);
    const store = createThemeStore();
    store.getState().setPreference('light');
    expect(window.localStorage.getItem(PREF_KEYS.theme)).toBe('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(store.getState().preference).toBe('light');
  });
});
