// A list whose length comes from a server or a run: only the items in view
// (and a margin around them) are drawn, between two spacers of the height
// of the items left out, so a hundred thousand cost what a hundred do.
// Every item's height is known beforehand (each the same, or where each
// starts), and each drawn item carries its place and the list's size.
//
// Items that hold a control (a row's button) are reached with the keys as
// one group: the list is one stop of the tab order, on the chosen item or
// the one the keys moved to, and the arrow keys, Page Up and Down, Home and
// End move among them. That item is drawn wherever the list is scrolled,
// so the focus never falls out of the list. A list of plain items is a tab
// stop itself, and the keys scroll it.

import { useLayoutEffect, useRef, useState } from 'react';
import type { FocusEvent, HTMLAttributes, KeyboardEvent, ReactNode } from 'react';
import { itemWindow, rowWindow, UNMEASURED_PX, useScrollView } from './scrollView';

// What the control of an item takes: its place in the tab order, and the
// mark by which the list finds it.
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
  ordered?: boolean;
  className?: string;
  label?: string;
  count: number;
  // Every item's height in px, or where each starts (one entry past the
  // last: the height of all).
  itemPx: number | Float64Array;
  // 'items': each item holds one control, given `control`; 'list': plain
  // items, the list scrolls under the keys.
  focus: 'items' | 'list';
  // The chosen item, which holds the tab stop until the keys move on.
  current?: number | null;
  renderItem: (index: number, control: ItemControl, span: ItemSpan) => ReactNode;
  itemProps?: (index: number) => HTMLAttributes<HTMLLIElement> & Record<`data-${string}`, string>;
}

const spacer = (key: string, px: number) => px > 0 && <li key={key} role="none" aria-hidden="true" className="windowed-spacer" style={{ height: px }} />;

const controlIndex = (target: EventTarget, box: HTMLElement | null): number | null =>
  target instanceof HTMLElement && target.dataset.index !== undefined && box?.contains(target) ? Number(target.dataset.index) : null;

export function WindowedList({ ordered = false, className, label, count, itemPx, focus, current = null, renderItem, itemProps }: WindowedListProps) {
  const box = useRef<HTMLOListElement & HTMLUListElement>(null);
  const view = useScrollView(box);
  // Where the keys (or a click) put the focus, while the same item stays
  // chosen: a new choice takes the tab stop with it.
  const [moved, setMoved] = useState<{ at: number; under: number | null } | null>(null);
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

  const moveTo = (to: number) => {
    setMoved({ at: to, under: current });
    pendingFocus.current = to;
  };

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
    moveTo(Math.min(count - 1, Math.max(0, to)));
  };

  // A control that takes the focus otherwise (a click, Tab) holds the tab
  // stop from then on.
  const onFocus = (event: FocusEvent<HTMLElement>) => {
    const at = controlIndex(event.target, box.current);
    if (at !== null && at !== stop) setMoved({ at, under: current });
  };

  const item = (i: number) => (
    <li key={i} aria-posinset={i + 1} aria-setsize={count} {...itemProps?.(i)}>
      {renderItem(i, { tabIndex: i === stop ? 0 : -1, 'data-index': i }, spanOf(i))}
    </li>
  );
  const children: ReactNode[] = [];
  const run = (from: number, to: number) => {
    for (let i = from; i < to; ++i) children.push(item(i));
  };
  const gap = (from: number, to: number) => {
    if (to > from) children.push(spacer(`gap-${from}`, topOf(to) - topOf(from)));
  };
  // The tab stop, drawn apart when it is out of the window.
  if (stop >= 0 && stop < first) {
    gap(0, stop);
    run(stop, stop + 1);
    gap(stop + 1, first);
  } else gap(0, first);
  run(first, last);
  if (stop >= last) {
    gap(last, stop);
    run(stop, stop + 1);
    gap(stop + 1, count);
  } else gap(last, count);

  const props = {
    ref: box,
    className,
    'aria-label': label,
    'data-count': count,
    tabIndex: focus === 'list' ? 0 : undefined,
    onKeyDown: focus === 'items' ? onKeyDown : undefined,
    onFocus: focus === 'items' ? onFocus : undefined,
  };
  return ordered ? <ol {...props}>{children}</ol> : <ul {...props}>{children}</ul>;
}
