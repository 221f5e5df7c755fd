// A native select whose every pick reaches the page. The engine keeps the
// index of the option it last reported a pick of, and takes it again from
// the selection when the select gets the focus or opens its list; a pick
// from the keyboard (arrows, a typed letter) or an automation's click on an
// option is reported only when its index differs from that one. The page
// moving the selection (options added above it, a value set back after a
// pick) does not touch that index, and the pick of the option now at it
// would change the select without a word. So once the selection has moved
// away from it, a focused select loses and takes the focus again (the
// engine reads the index anew, the element and the focus stay), and
// another is drawn anew (a new element remembers no index). One behind an
// open sheet is left as it is: the sheet gives the focus back to it.

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { SelectHTMLAttributes } from 'react';

export type SelectProps = SelectHTMLAttributes<HTMLSelectElement>;

interface Reported {
  select: HTMLSelectElement | null;
  // -1: none yet, as for a new element.
  index: number;
}

const behindSheet = (select: HTMLSelectElement) =>
  Array.from(select.ownerDocument.querySelectorAll('dialog[open]')).some((dialog) => !dialog.contains(select));

export function Select({ onChange, onFocus, ...props }: SelectProps) {
  const element = useRef<HTMLSelectElement>(null);
  const reported = useRef<Reported>({ select: null, index: -1 });
  const [drawing, setDrawing] = useState(0);

  // The select drawn now, when its selection is no longer at the index the
  // engine holds for it.
  const moved = (): HTMLSelectElement | null => {
    const select = element.current;
    if (!select) return null;
    if (reported.current.select !== select) reported.current = { select, index: -1 };
    const { index } = reported.current;
    return index >= 0 && index !== select.selectedIndex ? select : null;
  };
  const refocus = () => {
    const select = moved();
    if (!select || select.ownerDocument.activeElement !== select) return;
    select.blur();
    select.focus({ preventScroll: true });
    reported.current.index = select.selectedIndex;
  };
  const redraw = () => {
    const select = moved();
    if (select && select.ownerDocument.activeElement !== select && !behindSheet(select)) setDrawing((n) => n + 1);
  };
  // Focused, before the next key can reach it; otherwise once every effect
  // of the render has run (a sheet closed meanwhile has given the focus back).
  useLayoutEffect(refocus);
  useEffect(redraw);

  return (
    <select
      key={drawing}
      ref={element}
      {...props}
      onFocus={(event) => {
        reported.current = { select: event.currentTarget, index: event.currentTarget.selectedIndex };
        onFocus?.(event);
      }}
      onChange={(event) => {
        if (event.nativeEvent.isTrusted) reported.current = { select: event.currentTarget, index: event.currentTarget.selectedIndex };
        onChange?.(event);
        // A pick the page does not take is set back once the event is
        // handled, without a render.
        queueMicrotask(() => {
          refocus();
          redraw();
        });
      }}
    />
  );
}
