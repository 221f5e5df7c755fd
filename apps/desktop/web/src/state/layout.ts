// The layout preferences: request and response stacked or side by side, the
// indentation of formatted bodies, the snippet panel, and the sidebar (which
// every start shows, so it is not stored).

import { create } from 'zustand';
import { readCodePanelOpen, readIndent, readLayout, writeCodePanelOpen, writeIndent, writeLayout } from '../platform';
import type { Indent, Layout } from '../platform';

export interface LayoutState {
  layout: Layout;
  indent: Indent;
  codePanelOpen: boolean;
  sidebarCollapsed: boolean;
  setLayout: (layout: Layout) => void;
  setIndent: (indent: Indent) => void;
  setCodePanelOpen: (open: boolean) => void;
  toggleSidebar: () => void;
}

export function createLayoutStore() {
  return create<LayoutState>()((set) => ({
    layout: readLayout(),
    indent: readIndent(),
    codePanelOpen: readCodePanelOpen(),
    sidebarCollapsed: false,
    setLayout: (layout) => {
      writeLayout(layout);
      set({ layout });
    },
    setIndent: (indent) => {
      writeIndent(indent);
      set({ indent });
    },
    setCodePanelOpen: (codePanelOpen) => {
      writeCodePanelOpen(codePanelOpen);
      set({ codePanelOpen });
    },
    toggleSidebar: () => set((state) => ({ sidebarCollapsed: !state.sidebarCollapsed })),
  }));
}

export const useLayoutStore = createLayoutStore();
