// A row added by a button is where the user types next: its first field
// takes the focus as soon as it is drawn. The row comes back through the
// owner's state, one or more renders after the click, so the field is
// looked for after each render until it is there.

import { useCallback, useLayoutEffect, useRef } from 'react';
import type { RefObject } from 'react';

// `focusWhenDrawn(selector)`: the element of `box` that matches the
// selector takes the focus once it is drawn.
export function useFocusWhenDrawn(box: RefObject<HTMLElement | null>): (selector: string) => void {
  const pending = useRef<string | null>(null);
  useLayoutEffect(() => {
    if (pending.current === null) return;
    const field = box.current?.querySelector<HTMLElement>(pending.current);
    if (!field) return;
    pending.current = null;
    field.focus();
  });
  return useCallback((selector: string) => {
    pending.current = selector;
  }, []);
}
