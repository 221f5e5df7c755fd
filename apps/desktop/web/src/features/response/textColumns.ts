// How a monospaced box lays its text out: the px of one column of its font
// and of its content box, read before the box is painted, so that what is
// cut into rows of its width is never drawn at a width it does not have.

import { useLayoutEffect, useState } from 'react';
import type { RefObject } from 'react';

export interface TextBox {
  // 0 where nothing lays out (as in tests).
  unitPx: number;
  innerPx: number;
}

const PROBE_UNITS = 64;

function measure(box: HTMLElement): TextBox {
  const probe = box.ownerDocument.createElement('span');
  probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre';
  probe.textContent = '0'.repeat(PROBE_UNITS);
  box.append(probe);
  const unitPx = probe.getBoundingClientRect().width / PROBE_UNITS;
  probe.remove();
  const style = getComputedStyle(box);
  return { unitPx, innerPx: box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) };
}

// Null until the box is there to measure; measured again when `width`
// changes.
export function useTextBox(ref: RefObject<HTMLElement | null>, width: number): TextBox | null {
  const [box, setBox] = useState<TextBox | null>(null);
  useLayoutEffect(() => {
    if (ref.current) setBox(measure(ref.current));
  }, [ref, width]);
  return box;
}

// The columns of the box; `fallback` where nothing lays out.
export function columnsOf(box: TextBox, fallback: number): number {
  return box.unitPx > 0 && box.innerPx > 0 ? Math.max(1, Math.floor(box.innerPx / box.unitPx)) : fallback;
}
