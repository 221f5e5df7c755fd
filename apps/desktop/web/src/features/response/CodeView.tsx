// Response text in numbered lines, JSON optionally highlighted. A long text
// draws only the lines in view (and a margin around them) between two
// spacers of the height of the lines left out, so a body of any size opens
// at once; the text itself stays whole.

import { useEffect, useMemo, useRef, useState } from 'react';
import type { CSSProperties, ReactNode } from 'react';
import { highlightRanges, RANGE_KINDS } from '../bodies';
import type { HighlightRanges } from '../bodies';

export interface CodeViewProps {
  label: string;
  text: string;
  highlight?: boolean;
}

// Matches the stylesheet's line height of .code-view.
export const LINE_HEIGHT_PX = 20;
// Up to this many lines everything is drawn.
export const DRAW_ALL_LINES = 1500;
const MARGIN_LINES = 60;
const FALLBACK_VIEW_PX = 800;

export function lineStarts(text: string): Uint32Array {
  let count = 1;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) ++count;
  const starts = new Uint32Array(count);
  let line = 1;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) starts[line++] = i + 1;
  return starts;
}

// The first token that ends after `offset`.
function firstTokenAfter(ranges: HighlightRanges, offset: number): number {
  let lo = 0;
  let hi = ranges.count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ranges.ends[mid]! <= offset) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function lineContent(text: string, from: number, to: number, ranges: HighlightRanges | null): ReactNode {
  if (!ranges) return text.slice(from, to);
  const parts: ReactNode[] = [];
  let at = from;
  for (let i = firstTokenAfter(ranges, from); i < ranges.count && ranges.starts[i]! < to; ++i) {
    const start = Math.max(ranges.starts[i]!, from);
    const end = Math.min(ranges.ends[i]!, to);
    if (start > at) parts.push(text.slice(at, start));
    parts.push(
      <span key={start} data-token={RANGE_KINDS[ranges.kinds[i]!]}>
        {text.slice(start, end)}
      </span>,
    );
    at = end;
  }
  if (at < to) parts.push(text.slice(at, to));
  return parts;
}

export function CodeView({ label, text, highlight = false }: CodeViewProps) {
  const starts = useMemo(() => lineStarts(text), [text]);
  const ranges = useMemo(() => (highlight ? highlightRanges(text) : null), [text, highlight]);
  const box = useRef<HTMLPreElement>(null);
  const [view, setView] = useState({ top: 0, height: FALLBACK_VIEW_PX });
  const count = starts.length;
  const windowed = count > DRAW_ALL_LINES;

  useEffect(() => {
    const element = box.current;
    if (!element || !windowed) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      setView({ top: element.scrollTop, height: element.clientHeight || FALLBACK_VIEW_PX });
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
  }, [windowed]);

  // A new text starts at its top.
  useEffect(() => {
    if (box.current) box.current.scrollTop = 0;
  }, [text]);

  let first = 0;
  let last = count;
  if (windowed) {
    first = Math.max(0, Math.floor(view.top / LINE_HEIGHT_PX) - MARGIN_LINES);
    last = Math.min(count, Math.ceil((view.top + view.height) / LINE_HEIGHT_PX) + MARGIN_LINES);
  }
  const lines: ReactNode[] = [];
  for (let line = first; line < last; ++line) {
    const from = starts[line]!;
    const to = line + 1 < count ? starts[line + 1]! - 1 : text.length;
    if (line > first) lines.push('\n');
    lines.push(
      <span key={line} className="code-line">
        {lineContent(text, from, to, ranges)}
      </span>,
    );
  }
  const style: CSSProperties = { counterReset: `line ${first}` };
  return (
    <pre ref={box} className="code-view" aria-label={label} tabIndex={0} style={style} data-lines={count}>
      {windowed && <span className="code-spacer" style={{ height: first * LINE_HEIGHT_PX }} />}
      {lines}
      {windowed && <span className="code-spacer" style={{ height: (count - last) * LINE_HEIGHT_PX }} />}
    </pre>
  );
}
