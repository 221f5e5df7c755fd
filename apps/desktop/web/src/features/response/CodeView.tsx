// Response text in numbered lines, JSON optionally highlighted. A long text
// draws only the lines in view (and a margin around them) between two
// spacers of the height of the lines left out, so a body of any size opens
// at once; the text itself stays whole.

import { useEffect, useRef, useState } from 'react';
import type { CSSProperties, ReactNode } from 'react';
import { RANGE_KINDS } from '../bodies';
import type { CodeLines, LineToken } from './codeLines';

export interface CodeViewProps {
  label: string;
  lines: CodeLines;
}

// Matches the stylesheet's line height of .code-view.
export const LINE_HEIGHT_PX = 20;
// Up to this many lines everything is drawn.
export const DRAW_ALL_LINES = 1500;
const MARGIN_LINES = 30;
const FALLBACK_VIEW_PX = 800;
// The web view lays out nothing taller than about 2^25 px: past this
// height the spacers shrink and a pixel of scrolling moves more than a line.
const MAX_SCROLL_PX = 30_000_000;

function lineContent(text: string, tokens: LineToken[] | undefined): ReactNode {
  if (!tokens) return text;
  const parts: ReactNode[] = [];
  let at = 0;
  for (const token of tokens) {
    if (token.from > at) parts.push(text.slice(at, token.from));
    parts.push(
      <span key={token.from} data-token={RANGE_KINDS[token.kind]}>
        {text.slice(token.from, token.to)}
      </span>,
    );
    at = token.to;
  }
  if (at < text.length) parts.push(text.slice(at));
  return parts;
}

export function CodeView({ label, lines }: CodeViewProps) {
  const box = useRef<HTMLPreElement>(null);
  const [view, setView] = useState({ top: 0, height: FALLBACK_VIEW_PX });
  const { count } = lines;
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

  // New lines start at their top.
  useEffect(() => {
    if (box.current) box.current.scrollTop = 0;
  }, [lines]);

  let first = 0;
  let last = count;
  const rowPx = Math.min(LINE_HEIGHT_PX, MAX_SCROLL_PX / Math.max(1, count));
  if (windowed) {
    const top = Math.floor(view.top / rowPx);
    first = Math.max(0, top - MARGIN_LINES);
    last = Math.min(count, top + Math.ceil(view.height / LINE_HEIGHT_PX) + MARGIN_LINES);
  }
  const drawn: ReactNode[] = [];
  for (let i = first; i < last; ++i) {
    const text = lines.line(i);
    if (i > first) drawn.push('\n');
    drawn.push(
      <span key={i} className="code-line">
        {lineContent(text, lines.tokens?.(i, text))}
      </span>,
    );
  }
  const style: CSSProperties = { counterReset: `line ${first}` };
  return (
    <pre ref={box} className="code-view" aria-label={label} tabIndex={0} style={style} data-lines={count}>
      {windowed && <span className="code-spacer" style={{ height: first * rowPx }} />}
      {drawn}
      {windowed && <span className="code-spacer" style={{ height: (count - last) * rowPx }} />}
    </pre>
  );
}
