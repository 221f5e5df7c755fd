// A row of items (tabs) in a box too narrow for all of them shows whole
// items only: the items are moved along so that one starts the row (moved,
// not scrolled: a scroll stops where the last item ends the row, which
// would leave part of an item at the start), an item not wholly in view is
// out (class "whole-items-out"), the chosen item is always wholly in view,
// and the wheel moves the row by one item. The row's own overflow is
// hidden; a list of every item, which the caller offers while the row holds
// more than it shows, reaches the others.
//
// Which items show is worked out with every item in the row, each at the
// width the row then leaves it; the row's stylesheet may then take the
// items that are out from the row altogether (display: none), so that
// items which shrink (the open tabs) share the room of those left out
// instead of staying cut beside an empty end of the row.

import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import type { RefObject } from 'react';

const OUT = 'whole-items-out';

// The index of the first item shown, given the items' edges (from the
// row's start), the row's width, the one wanted first and the chosen one.
export function firstShown(edges: { left: number; right: number }[], width: number, wanted: number, chosen: number): number {
  const count = edges.length;
  if (count === 0) return 0;
  const fits = (from: number, to: number) => edges[to]!.right - edges[from]!.left <= width + 0.5;
  // No later start than the one that ends the row with the last item.
  let last = count - 1;
  while (last > 0 && fits(last - 1, count - 1)) last -= 1;
  let first = Math.max(0, Math.min(wanted, last));
  if (chosen >= 0 && chosen < count) {
    if (chosen < first) first = chosen;
    while (first < chosen && !fits(first, chosen)) first += 1;
  }
  return first;
}

// Whether the row holds more than it shows.
export function useWholeItems(row: RefObject<HTMLElement | null>, chosen: number, count: number): boolean {
  const [overflows, setOverflows] = useState(false);
  const wanted = useRef(0);
  // The row's width and its items' widths, with every item in it, when
  // they were last placed: a row or an item of another size starts again
  // from the first item that keeps the chosen one in view.
  const measured = useRef('');
  const latest = useRef(chosen);
  latest.current = chosen;

  const place = useCallback(() => {
    const el = row.current;
    if (!el) return;
    const items = Array.from(el.children) as HTMLElement[];
    // Every item back in the row, unmoved, to measure where each stands.
    for (const item of items) {
      item.classList.remove(OUT);
      item.style.translate = '';
    }
    el.scrollLeft = 0;
    const origin = el.getBoundingClientRect().left;
    const edges = items.map((item) => {
      const r = item.getBoundingClientRect();
      return { left: r.left - origin, right: r.right - origin };
    });
    const width = el.clientWidth;
    const sizes = `${width} ${edges.map((e) => e.right - e.left).join(' ')}`;
    if (sizes !== measured.current) {
      measured.current = sizes;
      wanted.current = 0;
    }
    // (The scroll width counts what the items hold beyond their edges too.)
    const end = edges.at(-1)?.right ?? 0;
    const over = end > width + 1 || el.scrollWidth > width + 1;
    setOverflows(over);
    if (!over) {
      wanted.current = 0;
      return;
    }
    const first = firstShown(edges, width, wanted.current, latest.current);
    wanted.current = first;
    const start = edges[first]?.left ?? 0;
    // (A chosen item wider than the whole row shows as much as there is.)
    items.forEach((item, i) => {
      const inView = edges[i]!.left >= start - 0.5 && edges[i]!.right <= start + width + 0.5;
      item.classList.toggle(OUT, !inView && i !== latest.current);
    });
    // The first shown item to the row's start, from wherever it stands now
    // that the items out are out (still in the row, or gone from it).
    const shown = items.find((item) => !item.classList.contains(OUT));
    const shift = shown ? shown.getBoundingClientRect().left - origin : 0;
    if (Math.abs(shift) > 0.5) for (const item of items) item.style.translate = `${-shift}px`;
  }, [row]);

  // When the row holds other items or another is chosen, before it is
  // painted; a change of the row's or an item's size is observed below.
  useLayoutEffect(place, [place, chosen, count]);

  useLayoutEffect(() => {
    const el = row.current;
    if (!el) return undefined;
    const onWheel = (event: WheelEvent) => {
      const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
      if (delta === 0) return;
      wanted.current = Math.max(0, wanted.current + Math.sign(delta));
      place();
    };
    // Anything else that scrolls the row (a search in the page) is undone.
    el.addEventListener('wheel', onWheel, { passive: true });
    el.addEventListener('scroll', place);
    if (typeof ResizeObserver === 'undefined') {
      return () => {
        el.removeEventListener('wheel', onWheel);
        el.removeEventListener('scroll', place);
      };
    }
    // (Placing changes the sizes it observes, an item taken out of the row
    // or the room shared anew; placing again finds the same sizes, keeps
    // the first item shown and leaves every size as it was.)
    const observer = new ResizeObserver(place);
    observer.observe(el);
    for (const child of Array.from(el.children)) observer.observe(child);
    return () => {
      observer.disconnect();
      el.removeEventListener('wheel', onWheel);
      el.removeEventListener('scroll', place);
    };
  }, [row, place, count]);

  return overflows;
}
