// The resizable panes of the interface and their limits, in pixels.

import type { Layout } from '../platform';

export interface PaneSpec {
  // The storage key is "quorvane.split." followed by the id.
  id: string;
  // "row": side by side; "column": one above the other.
  direction: 'row' | 'column';
  // The pane that has the size; the other takes the rest.
  sized: 'first' | 'second';
  defaultSize: number;
  minSize: number;
  maxSize: number;
  // The handle's accessible label.
  label: string;
  variant: 'bar' | 'line';
}

export const SIDEBAR_PANE: PaneSpec = {
  id: 'sidebar',
  direction: 'row',
  sized: 'first',
  defaultSize: 280,
  minSize: 200,
  maxSize: 480,
  label: 'Resize sidebar',
  variant: 'line',
};

export const CODE_PANEL_PANE: PaneSpec = {
  id: 'code-panel',
  direction: 'row',
  sized: 'second',
  defaultSize: 380,
  minSize: 260,
  maxSize: 900,
  label: 'Resize code panel',
  variant: 'line',
};

export function requestPane(layout: Layout): PaneSpec {
  return {
    id: `request-${layout}`,
    direction: layout === 'stacked' ? 'column' : 'row',
    sized: 'first',
    defaultSize: layout === 'stacked' ? 300 : 520,
    minSize: 160,
    maxSize: 1400,
    label: 'Resize request and response',
    variant: 'bar',
  };
}
