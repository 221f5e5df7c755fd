import { describe, expect, it } from 'vitest';
import { PREF_KEYS } from '../platform';
import { createLayoutStore } from './layout';

describe('LayoutStore', () => {
  it('stores what it changes, in the stored words, and never the sidebar', () => {
    const store = createLayoutStore();
    const { setLayout, setIndent, setCodePanelOpen, toggleSidebar } = store.getState();
    setLayout('side');
    setIndent(2);
    setCodePanelOpen(false);
    toggleSidebar();
    const s = store.getState();
    expect([s.layout, s.indent, s.codePanelOpen, s.sidebarCollapsed]).toEqual(['side', 2, false, true]);
    expect([PREF_KEYS.layout, PREF_KEYS.indent, PREF_KEYS.codePanel].map((k) => window.localStorage.getItem(k))).toEqual([
      'side',
      '2',
      'closed',
    ]);
    expect(createLayoutStore().getState()).toMatchObject({ layout: 'side', indent: 2, codePanelOpen: false, sidebarCollapsed: false });
  });
});
