// The theme preference and the effective theme. "system" follows the
// platform's dark-appearance query, live; without media queries it is light.

import { create } from 'zustand';
import { readTheme, writeTheme } from '../platform';
import type { ThemePreference } from '../platform';

export type EffectiveTheme = 'light' | 'dark';

export interface ThemeState {
  preference: ThemePreference;
  systemDark: boolean;
  setPreference: (preference: ThemePreference) => void;
}

export function effectiveTheme(state: Pick<ThemeState, 'preference' | 'systemDark'>): EffectiveTheme {
  if (state.preference === 'system') return state.systemDark ? 'dark' : 'light';
  return state.preference;
}

// The stylesheet resolves "system" itself.
function applyTheme(preference: ThemePreference): void {
  document.documentElement.setAttribute('data-theme', preference);
}

function darkQuery(): MediaQueryList | null {
  try {
    return typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;
  } catch {
    return null;
  }
}

// Reads the stored preference and writes it to the document root at once:
// the page is created before its first render.
export function createThemeStore() {
  const query = darkQuery();
  const preference = readTheme();
  applyTheme(preference);
  const store = create<ThemeState>()((set) => ({
    preference,
    systemDark: query?.matches ?? false,
    setPreference: (next) => {
      writeTheme(next);
      applyTheme(next);
      set({ preference: next });
    },
  }));
  query?.addEventListener('change', (event) => store.setState({ systemDark: event.matches }));
  return store;
}

export const useThemeStore = createThemeStore();

export const useEffectiveTheme = (): EffectiveTheme => useThemeStore(effectiveTheme);
