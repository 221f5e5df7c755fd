// Performance marks that the benchmarks read. Those of the start-up
// benchmark (bench/startup) are each set once per document, in the first
// task after the next frame has been painted, so that each stands for the
// moment what was rendered is on screen.

import { useLayoutEffect } from 'react';

export function markAfterPaint(name: string): void {
  if (typeof requestAnimationFrame !== 'function' || typeof MessageChannel !== 'function') return;
  if (performance.getEntriesByName(name, 'mark').length > 0) return;
  requestAnimationFrame(() => {
    // A message posted during a frame's callbacks is taken once that frame
    // has been painted.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      if (performance.getEntriesByName(name, 'mark').length === 0) performance.mark(name);
    };
    channel.port2.postMessage(null);
  });
}

// The mark of the first frame that shows the calling component. Asked for
// as its elements are put in place (a layout effect, before that frame is
// painted); a passive effect would run only after it, and the mark would
// fall on the frame after.
export function useShownMark(name: string): void {
  useLayoutEffect(() => markAfterPaint(name), [name]);
}

// A mark that stands for the latest time something happened (an answer
// received, a body shown): the one before goes, for the page's timeline
// keeps every mark, and one set at every send would pile up there for as
// long as the page lives.
export function markLatest(name: string): void {
  performance.clearMarks(name);
  performance.mark(name);
}
