// Response text in numbered lines, JSON optionally highlighted. A long text
// draws only the rows in view (and a margin around them) between two
// spacers of the height of the rows left out, so a body of any size opens
// at once. A line longer than a row holds goes on in further rows (without
// a number of their own): the web view cannot lay out a line of millions
// of characters in any time. The text itself stays whole. A line's drawn
// indent (deep JSON) is an empty block of that many columns before each of
// its rows.

import { useEffect, useMemo, useRef } from 'react';
import type { CSSProperties, ReactNode } from 'react';
import { useScrollView } from '../../toolkit';
import { RANGE_KINDS } from '../bodies';
import type { CodeLines, LineToken } from './codeLines';

export interface CodeViewProps {
  label: string;
  lines: CodeLines;
}

// Matches the stylesheet's line height of .code-view.
export const LINE_HEIGHT_PX = 20;
// Up to this many rows everything is drawn.
export const DRAW_ALL_LINES = 1500;
// The most characters one row shows.
export const ROW_UNITS = 1000;
// ... and up to this many characters in them: the web view lays out a long
// text drawn whole far slower than the rows of it in view (1 MB on one
// line took 4.4 s whole, 0.1 s as the rows in view).
export const DRAW_ALL_UNITS = 100 * ROW_UNITS;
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

interface Rows {
  count: number;
  // The line of row r and which of its rows it is.
  at: (r: number) => [number, number];
}

function rowsOf(lines: CodeLines): Rows {
  const bound = lines.bound ?? lines.length;
  let long = false;
  for (let i = 0; i < lines.count && !long; ++i) long = bound(i) > ROW_UNITS;
  if (!long) return { count: lines.count, at: (r) => [r, 0] };
  // Where each line's rows begin; only a line that may be long is measured.
  const rowsOfLine = (i: number) => (bound(i) <= ROW_UNITS ? 1 : Math.max(1, Math.ceil(lines.length(i) / ROW_UNITS)));
  const firstRow = new Float64Array(lines.count + 1);
  for (let i = 0; i < lines.count; ++i) firstRow[i + 1] = firstRow[i]! + rowsOfLine(i);
  return {
    count: firstRow[lines.count]!,
    at: (r) => {
      let lo = 0;
      let hi = lines.count - 1;
      while (lo < hi) {
        const mid = (lo + hi + 1) >> 1;
        if (firstRow[mid]! <= r) lo = mid;
        else hi = mid - 1;
      }
      return [lo, r - firstRow[lo]!];
    },
  };
}

// Whether every row is drawn: few rows, holding few characters.
function drawsAll(lines: CodeLines, rows: Rows): boolean {
  if (rows.count > DRAW_ALL_LINES) return false;
  const bound = lines.bound ?? lines.length;
  let units = 0;
  for (let i = 0; i < lines.count; ++i) {
    units += bound(i);
    if (units > DRAW_ALL_UNITS) return false;
  }
  return true;
}

export function CodeView({ label, lines }: CodeViewProps) {
  const box = useRef<HTMLPreElement>(null);
  const rows = useMemo(() => rowsOf(lines), [lines]);
  const count = rows.count;
  const windowed = useMemo(() => !drawsAll(lines, rows), [lines, rows]);
  const view = useScrollView(box, windowed);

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
    last = Math.min(count, top + Math.ceil((view.height || FALLBACK_VIEW_PX) / LINE_HEIGHT_PX) + MARGIN_LINES);
  }
  const drawn: ReactNode[] = [];
  let shownLine = -1;
  let text = '';
  let indent = 0;
  for (let r = first; r < last; ++r) {
    const [i, k] = rows.at(r);
    if (i !== shownLine) {
      shownLine = i;
      text = lines.line(i);
      indent = lines.indent?.(i) ?? 0;
    }
    const from = k * ROW_UNITS;
    const to = Math.min(text.length, from + ROW_UNITS);
    if (r > first) drawn.push('\n');
    drawn.push(
      <span key={r} className="code-line" {...(k > 0 ? { 'data-wrap': '' } : {})}>
        {indent > 0 && <span className="code-indent" style={{ width: `${indent}ch` }} />}
        {lineContent(text.slice(from, to), lines.tokens?.(i, text, from, to))}
      </span>,
    );
  }
  // The counter names the first numbered row drawn.
  const [firstLine, firstPart] = count > 0 ? rows.at(first) : [0, 0];
  const style: CSSProperties = { counterReset: `line ${firstLine + (firstPart > 0 ? 1 : 0)}` };
  return (
    <pre ref={box} className="code-view" role="region" aria-label={label} tabIndex={0} style={style} data-lines={lines.count}>
      {windowed && <span className="code-spacer" style={{ height: first * rowPx }} />}
      {drawn}
      {windowed && <span className="code-spacer" style={{ height: (count - last) * rowPx }} />}
    </pre>
  );
}
