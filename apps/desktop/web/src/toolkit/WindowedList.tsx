// A list whose length comes from a server, a file or a run: only the items
// in view (and a margin around them) are drawn, between spacers of the
// height of the items left out, so a hundred thousand cost what a hundred
// do. Every item's height is known beforehand (each the same, or where
// each starts), and each drawn item carries its place and the list's size
// (a table's rows their row index).
//
// How the keys reach every item:
// - 'items': each item holds one control. The list is one stop of the tab
//   order, on the chosen item or the one the keys moved to, and the arrow
//   keys, Page Up and Down, Home and End move among them.
// - 'rows': each item holds several controls (an editable table's row),
//   all in the tab order; Tab walks on from row to row.
// - 'list': plain items; the list is a tab stop itself, and the keys
//   scroll it.
// The item that holds the focus (and, for 'rows', the one before and after
// it, where Tab goes next) is drawn wherever the list is scrolled, so the
// focus never falls out of the list.

import { useLayoutEffect, useRef, useState } from 'react';
import type { FocusEvent, HTMLAttributes, KeyboardEvent, ReactNode, RefObject } from 'react';
import { itemWindow, rowWindow, UNMEASURED_PX, useScrollView } from './scrollView';

// What the control of an item takes ('items'): its place in the tab order,
// and the mark by which the list finds it.
export interface ItemControl {
  tabIndex: 0 | -1;
  'data-index': number;
}

// Of an item of a list whose items differ in height: the px of it drawn,
// from its top. An item of very many rows draws only its rows between
// them, standing as high as all of them.
export interface ItemSpan {
  from: number;
  to: number;
}

export interface WindowedListProps {
  // A table's body draws rows; its table carries aria-rowcount (the rows
  // and the head's one).
  element?: 'ul' | 'ol' | 'tbody';
  className?: string;
  label?: string;
  count: number;
  // Every item's height in px, or where each starts (one entry past the
  // last: the height of all).
  itemPx: number | Float64Array;
  focus: 'items' | 'rows' | 'list';
  // The chosen item, which holds the tab stop ('items') until the keys
  // move on.
  current?: number | null;
  // An item drawn wherever the view is: one about to take the focus.
  keep?: number | null;
  // The element that scrolls, where it is not the list itself (a table's box).
  scroller?: RefObject<HTMLElement | null>;
  // Of a table: its columns, which a spacer row spans, and the rows of its
  // head, before the first item's (one by default).
  columns?: number;
  headRows?: number;
  renderItem: (index: number, control: ItemControl, span: ItemSpan) => ReactNode;
  itemProps?: (index: number) => HTMLAttributes<HTMLElement> & Record<`data-${string}`, string>;
  // More of the list's own attributes (a role, the option the keys are on).
  listAttributes?: HTMLAttributes<HTMLElement>;
}

const controlIndex = (target: EventTarget, box: HTMLElement | null): number | null =>
  target instanceof HTMLElement && target.dataset.index !== undefined && box?.contains(target) ? Number(target.dataset.index) : null;

const rowIndex = (target: EventTarget, box: HTMLElement | null): number | null => {
  const row = target instanceof Element ? target.closest<HTMLElement>('[data-row]') : null;
  return row && box?.contains(row) ? Number(row.dataset.row) : null;
};

export function WindowedList(props: WindowedListProps) {
  const { element = 'ul', className, label, count, itemPx, focus, current = null, keep = null, columns = 1, headRows = 1, renderItem, itemProps, listAttributes } = props;
  const box = useRef<HTMLElement>(null);
  const view = useScrollView(props.scroller ?? box);
  // Where the keys (or a click) put the focus, while the same item stays
  // chosen: a new choice takes the tab stop with it.
  const [moved, setMoved] = useState<{ at: number; under: number | null } | null>(null);
  // The row that holds the focus ('rows').
  const [focused, setFocused] = useState<number | null>(null);
  const pendingFocus = useRef<number | null>(null);

  const starts = typeof itemPx === 'number' ? null : itemPx;
  let first: number;
  let last: number;
  let topOf: (i: number) => number;
  let spanOf: (i: number) => ItemSpan;
  if (starts) {
    const w = itemWindow(view, starts);
    ({ first, last } = w);
    topOf = (i) => starts[i]! * w.scale;
    spanOf = (i) => {
      const height = starts[i + 1]! - starts[i]!;
      return { from: Math.min(height, Math.max(0, w.from - starts[i]!)), to: Math.max(0, Math.min(height, w.to - starts[i]!)) };
    };
  } else {
    const w = rowWindow(view, count, itemPx as number);
    ({ first, last } = w);
    topOf = (i) => i * w.spacerRowPx;
    spanOf = () => ({ from: 0, to: itemPx as number });
  }
  // (Where heights and count disagree for a moment, the count wins.)
  first = Math.min(first, count);
  last = Math.min(last, count);

  const wanted = moved !== null && moved.under === current ? moved.at : (current ?? 0);
  const stop = focus === 'items' && count > 0 ? Math.min(count - 1, Math.max(0, wanted)) : -1;

  useLayoutEffect(() => {
    if (pendingFocus.current === null) return;
    const control = box.current?.querySelector<HTMLElement>(`[data-index="${pendingFocus.current}"]`);
    if (!control) return;
    pendingFocus.current = null;
    control.focus({ preventScroll: true });
    control.scrollIntoView?.({ block: 'nearest' });
  });

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const at = controlIndex(event.target, box.current);
    if (at === null || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    // A page of items: as many as the view is high, counted from this one.
    const page = (direction: 1 | -1) => {
      const height = view.height || UNMEASURED_PX;
      if (!starts) return at + direction * Math.max(1, Math.floor(height / (itemPx as number)) - 1);
      let to = at;
      while (to + direction >= 0 && to + direction < count && Math.abs(starts[to + direction]! - starts[at]!) <= height) to += direction;
      return to === at ? at + direction : to;
    };
    let to: number;
    if (event.key === 'ArrowDown') to = at + 1;
    else if (event.key === 'ArrowUp') to = at - 1;
    else if (event.key === 'Home') to = 0;
    else if (event.key === 'End') to = count - 1;
    else if (event.key === 'PageDown') to = page(1);
    else if (event.key === 'PageUp') to = page(-1);
    else return;
    event.preventDefault();
    to = Math.min(count - 1, Math.max(0, to));
    setMoved({ at: to, under: current });
    pendingFocus.current = to;
  };

  // A control that takes the focus otherwise (a click, Tab) holds the tab
  // stop, or its row stays drawn, from then on.
  const onFocus = (event: FocusEvent<HTMLElement>) => {
    if (focus === 'items') {
      const at = controlIndex(event.target, box.current);
      if (at !== null && at !== stop) setMoved({ at, under: current });
    } else {
      const at = rowIndex(event.target, box.current);
      if (at !== null && at !== focused) setFocused(at);
    }
  };

  // The items drawn apart from the window, in order.
  const pinned = new Set<number>();
  const pin = (i: number | null) => {
    if (i !== null && i >= 0 && i < count && (i < first || i >= last)) pinned.add(i);
  };
  pin(stop);
  pin(keep);
  if (focus === 'rows' && focused !== null) for (const i of [focused - 1, focused, focused + 1]) pin(i);
  const runs: [number, number][] = [...pinned].sort((a, b) => a - b).map((i) => [i, i + 1]);
  if (last > first) runs.push([first, last]);
  runs.sort((a, b) => a[0] - b[0]);

  const table = element === 'tbody';
  const item = (i: number) => {
    const place = table ? { 'aria-rowindex': i + 1 + headRows } : { 'aria-posinset': i + 1, 'aria-setsize': count };
    const content = renderItem(i, { tabIndex: i === stop ? 0 : -1, 'data-index': i }, spanOf(i));
    const attributes = { 'data-row': i, ...place, ...itemProps?.(i) };
    return table ? (
      <tr key={i} {...attributes}>
        {content}
      </tr>
    ) : (
      <li key={i} {...attributes}>
        {content}
      </li>
    );
  };
  const spacer = (from: number, to: number) => {
    const px = topOf(to) - topOf(from);
    if (px <= 0) return null;
    return table ? (
      <tr key={`gap-${from}`} aria-hidden="true" className="windowed-spacer">
        <td colSpan={columns} style={{ height: px }} />
      </tr>
    ) : (
      <li key={`gap-${from}`} role="none" aria-hidden="true" className="windowed-spacer" style={{ height: px }} />
    );
  };
  const children: ReactNode[] = [];
  let at = 0;
  for (const [from, to] of runs) {
    children.push(spacer(at, from));
    for (let i = from; i < to; ++i) children.push(item(i));
    at = to;
  }
  children.push(spacer(at, count));

  const listProps = {
    ...listAttributes,
    ref: box as RefObject<never>,
    className,
    'aria-label': label,
    'data-count': count,
    tabIndex: focus === 'list' ? 0 : listAttributes?.tabIndex,
    onKeyDown: focus === 'items' ? onKeyDown : listAttributes?.onKeyDown,
    onFocus: focus === 'list' ? listAttributes?.onFocus : onFocus,
  };
  if (element === 'tbody') return <tbody {...listProps}>{children}</tbody>;
  return element === 'ol' ? <ol {...listProps}>{children}</ol> : <ul {...listProps}>{children}</ul>;
}
