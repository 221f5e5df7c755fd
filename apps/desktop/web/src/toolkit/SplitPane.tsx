// Two panes with a draggable, focusable handle between them. The size of
// the sized pane is kept per pane id in local storage; where the two do not
// fit, the sized pane shows smaller than that, down to its minimum, and the
// other keeps its least size. A drag or a key starts from the size shown.

import { useEffect, useRef, useState } from 'react';
import type { CSSProperties, KeyboardEvent, PointerEvent, ReactNode } from 'react';
import { clampPaneSize, readPaneSize, writePaneSize } from '../platform';
import type { PaneSpec } from './panes';

export interface SplitPaneProps {
  pane: PaneSpec;
  collapsed?: boolean;
  first: ReactNode;
  second: ReactNode;
}

const KEY_STEP = 16;

export function SplitPane({ pane, collapsed = false, first, second }: SplitPaneProps) {
  // Read again whenever the id changes (the request layout switching
  // between stacked and side has a size of its own).
  const [held, setHeld] = useState(() => ({ id: pane.id, size: readPaneSize(pane.id, pane) }));
  let size = held.size;
  if (held.id !== pane.id) {
    size = readPaneSize(pane.id, pane);
    setHeld({ id: pane.id, size });
  }

  const endDrag = useRef<(() => void) | null>(null);
  const sizedPane = useRef<HTMLDivElement>(null);
  useEffect(() => () => endDrag.current?.(), []);

  const row = pane.direction === 'row';
  // Moving the handle towards the end grows a sized first pane and shrinks
  // a sized second one.
  const towardsEnd = pane.sized === 'first' ? 1 : -1;
  const settle = (next: number) => {
    const clamped = clampPaneSize(next, pane);
    setHeld({ id: pane.id, size: clamped });
    return clamped;
  };
  // The size the sized pane shows (where nothing is laid out, the size).
  const shown = () => {
    const rect = sizedPane.current?.getBoundingClientRect();
    const measured = rect ? (row ? rect.width : rect.height) : 0;
    return measured > 0 ? Math.min(size, Math.round(measured)) : size;
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    endDrag.current?.();
    event.preventDefault();
    const start = row ? event.clientX : event.clientY;
    const startSize = shown();
    let latest = startSize;
    const move = (e: globalThis.PointerEvent) => {
      latest = settle(startSize + towardsEnd * ((row ? e.clientX : e.clientY) - start));
    };
    const up = () => {
      stop();
      writePaneSize(pane.id, latest);
    };
    const stop = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
      endDrag.current = null;
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
    endDrag.current = stop;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    let next: number;
    if (event.key === (row ? 'ArrowLeft' : 'ArrowUp')) next = shown() - towardsEnd * KEY_STEP;
    else if (event.key === (row ? 'ArrowRight' : 'ArrowDown')) next = shown() + towardsEnd * KEY_STEP;
    else if (event.key === 'Home') next = pane.minSize;
    else if (event.key === 'End') next = pane.maxSize;
    else return;
    event.preventDefault();
    writePaneSize(pane.id, settle(next));
  };

  // Where both do not fit, the sized pane gives way down to its minimum and
  // the other keeps its least size, or what the minimum and the handle
  // leave of the split. The sizes are the panes' own properties: given to
  // the split as custom properties, they were inherited by everything in
  // it, and the web view kept memory for each element drawn under them and
  // taken away again (about 80 KB for every request tab shown, for as long
  // as the page lived).
  const least = row ? 'minWidth' : 'minHeight';
  const sizedStyle: CSSProperties = { flex: `0 1 ${size}px`, [least]: `${pane.minSize}px` };
  const restStyle: CSSProperties = { [least]: `max(0px, min(${pane.restMinSize}px, 100% - ${pane.minSize}px - 7px))` };
  const firstSized = pane.sized === 'first';
  const firstHidden = collapsed && firstSized;
  const secondHidden = collapsed && !firstSized;
  return (
    <div className="split" data-direction={pane.direction} data-sized={pane.sized}>
      <div className="split-first" hidden={firstHidden} style={firstSized ? sizedStyle : restStyle} ref={firstSized ? sizedPane : undefined}>
        {first}
      </div>
      {!collapsed && (
        <div
          className="split-handle"
          data-variant={pane.variant}
          role="separator"
          tabIndex={0}
          aria-label={pane.label}
          aria-orientation={row ? 'vertical' : 'horizontal'}
          aria-valuenow={size}
          aria-valuemin={pane.minSize}
          aria-valuemax={pane.maxSize}
          onPointerDown={onPointerDown}
          onKeyDown={onKeyDown}
        />
      )}
      <div className="split-second" hidden={secondHidden} style={firstSized ? restStyle : sizedStyle} ref={firstSized ? undefined : sizedPane}>
        {second}
      </div>
    </div>
  );
}
