// Where a scrolling element stands: its scroll position and height, read
// again (at most once a frame) as it scrolls or changes size. For views
// that draw only what is in view.

import { useEffect, useState } from 'react';
import type { RefObject } from 'react';

export interface ScrollView {
  top: number;
  // 0 where nothing lays out (as in tests): the caller picks a stand-in.
  height: number;
}

export function useScrollView(ref: RefObject<HTMLElement | null>, enabled = true): ScrollView {
  const [view, setView] = useState<ScrollView>({ top: 0, height: 0 });
  useEffect(() => {
    const element = ref.current;
    if (!element || !enabled) return undefined;
    let frame = 0;
    const measure = () => {
      frame = 0;
      const next = { top: element.scrollTop, height: element.clientHeight };
      setView((v) => (v.top === next.top && v.height === next.height ? v : next));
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
