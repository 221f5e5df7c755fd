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
  // The least size the other pane keeps: where the window has no room for
  // both, the sized pane gives way, down to its own minimum (its stored size
  // stays as it is).
  restMinSize: number;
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
  restMinSize: 0,
  label: 'Resize sidebar',
  variant: 'line',
};

// The request's side keeps room for the sections on one row, or for the
// request and its response side by side.
export const CODE_PANEL_PANE: PaneSpec = {
  id: 'code-panel',
  direction: 'row',
  sized: 'second',
  defaultSize: 380,
  minSize: 260,
  maxSize: 900,
  restMinSize: 640,
  label: 'Resize code panel',
  variant: 'line',
};

// Side by side, the response keeps a width to read it in; one above the
// other, in a low window, a height to read a few lines in.
export function requestPane(layout: Layout): PaneSpec {
  return {
    id: `request-${layout}`,
    direction: layout === 'stacked' ? 'column' : 'row',
    sized: 'first',
    defaultSize: layout === 'stacked' ? 300 : 520,
    minSize: 160,
    maxSize: 1400,
    restMinSize: layout === 'stacked' ? 200 : 300,
    label: 'Resize request and response',
    variant: 'bar',
  };
}
