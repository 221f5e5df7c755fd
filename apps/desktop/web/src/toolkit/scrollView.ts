// Where a scrolling element stands: its scroll position, height and width,
// read again (at most once a frame) as it scrolls or changes size. For views
// that draw only what is in view.

import { useEffect, useState } from 'react';
import type { RefObject } from 'react';

export interface ScrollView {
  top: number;
  // 0 where nothing lays out (as in tests): the caller picks a stand-in.
  height: number;
  width: number;
}

export function useScrollView(ref: RefObject<HTMLElement | null>, enabled = true): ScrollView {
  const [view, setView] = useState<ScrollView>({ top: 0, height: 0, width: 0 });
  useEffect(() => {
    const element = ref.current;
    if (!element || !enabled) return undefined;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const next = { top: element.scrollTop, height: element.clientHeight, width: element.clientWidth };
      setView((v) => (v.top === next.top && v.height === next.height && v.width === next.width ? v : next));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    element.addEventListener('scroll', schedule, { passive: true });
    const resize = typeof ResizeObserver === 'function' ? new ResizeObserver(schedule) : null;
    resize?.observe(element);
    return () => {
      element.removeEventListener('scroll', schedule);
      resize?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, [ref, enabled]);
  return view;
}

// Rows of equal height of which a view draws those in view and a margin
// around them, between spacers of the height of the rows left out.
export interface RowWindow {
  first: number;
  // One past the last row drawn.
  last: number;
  // The height a row left out stands for in a spacer: less than a drawn
  // row's once all rows together would pass what the web view lays out
  // (about 2^25 px), where a pixel of scrolling then moves more than a row.
  spacerRowPx: number;
}

const MAX_SCROLL_PX = 30_000_000;
const MARGIN_ROWS = 30;
// Where the view has not been measured (and where nothing lays out, as in
// tests), it counts as this tall.
export const UNMEASURED_PX = 800;

export function rowWindow(view: ScrollView, count: number, rowPx: number): RowWindow {
  const spacerRowPx = Math.min(rowPx, MAX_SCROLL_PX / Math.max(1, count));
  const top = Math.floor(view.top / spacerRowPx);
  return {
    first: Math.min(count, Math.max(0, top - MARGIN_ROWS)),
    last: Math.min(count, top + Math.ceil((view.height || UNMEASURED_PX) / rowPx) + MARGIN_ROWS),
    spacerRowPx,
  };
}

// Of items whose rows begin at `firstRow` (one entry per item and one past
// the last), the item that holds `row`.
export function itemOfRow(firstRow: Float64Array, row: number): number {
  let lo = 0;
  let hi = firstRow.length - 2;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (firstRow[mid]! <= row) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Items of differing heights, each starting `starts[i]` px from the top
// (one entry past the last: the height of all): those a view draws, with
// a margin around them, and the scale of the spacers for the items left
// out (below 1 once all of them would pass what the web view lays out).
export interface ItemWindow {
  first: number;
  // One past the last item drawn.
  last: number;
  scale: number;
  // The px drawn, from the top of the first item: an item of very many
  // rows may draw only its rows between them.
  from: number;
  to: number;
}

const MARGIN_PX = 600;

export function itemWindow(view: ScrollView, starts: Float64Array): ItemWindow {
  const count = starts.length - 1;
  if (count <= 0) return { first: 0, last: 0, scale: 1, from: 0, to: 0 };
  const total = starts[count]!;
  const scale = Math.min(1, MAX_SCROLL_PX / Math.max(1, total));
  const from = Math.max(0, view.top / scale - MARGIN_PX);
  const to = view.top / scale + (view.height || UNMEASURED_PX) + MARGIN_PX;
  return { first: itemOfRow(starts, from), last: Math.min(count, itemOfRow(starts, to) + 1), scale, from, to };
}
