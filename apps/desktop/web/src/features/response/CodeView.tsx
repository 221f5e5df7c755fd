// Response text in numbered lines, JSON optionally highlighted. A long text
// draws only the rows in view (and a margin around them) between two
// spacers of the height of the rows left out, so a body of any size opens
// at once. A line longer than a row holds goes on in further rows (without
// a number of their own): the web view cannot lay out a line of millions
// of characters in any time. The text itself stays whole. A line's drawn
// indent (deep JSON) is an empty block of that many columns before each of
// its rows.

import { useEffect, useMemo, useRef } from 'react';
import type { CSSProperties, KeyboardEvent, ReactNode } from 'react';
import { itemOfRow, ownText, rowWindow, useScrollView } from '../../toolkit';
import { RANGE_KINDS } from '../bodies';
import type { CodeLines, LineToken, Rows } from './codeLines';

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
      const line = itemOfRow(firstRow, r);
      return [line, r - firstRow[line]!];
    },
  };
}

// Ctrl+Home and Ctrl+End (Cmd on macOS) go to the start and the end of
// the text, from the start of its lines; the engine does nothing with them
// in text that takes no caret.
function onKeyDown(event: KeyboardEvent<HTMLPreElement>) {
  if ((event.key !== 'Home' && event.key !== 'End') || !(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
  event.preventDefault();
  const box = event.currentTarget;
  box.scrollTo({ left: 0, top: event.key === 'Home' ? 0 : box.scrollHeight });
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
  // Measured once per lines, which are kept with their run: showing a large
  // body again does not measure its lines again.
  const rows = useMemo(() => (lines.rows ??= rowsOf(lines)), [lines]);
  const count = rows.count;
  const windowed = useMemo(() => !drawsAll(lines, rows), [lines, rows]);
  const view = useScrollView(box, windowed);

  // New lines start at their top.
  useEffect(() => {
    if (box.current) box.current.scrollTop = 0;
  }, [lines]);

  const { first, last, spacerRowPx } = windowed ? rowWindow(view, count, LINE_HEIGHT_PX) : { first: 0, last: count, spacerRowPx: 0 };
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
        {lineContent(ownText(text.slice(from, to)), lines.tokens?.(i, text, from, to))}
      </span>,
    );
  }
  // The counter names the first numbered row drawn.
  const [firstLine, firstPart] = count > 0 ? rows.at(first) : [0, 0];
  const style: CSSProperties = { counterReset: `line ${firstLine + (firstPart > 0 ? 1 : 0)}` };
  return (
    <pre ref={box} className="code-view" role="region" aria-label={label} tabIndex={0} style={style} data-lines={lines.count} onKeyDown={onKeyDown}>
      {windowed && <span className="code-spacer" style={{ height: first * spacerRowPx }} />}
      {drawn}
      {windowed && <span className="code-spacer" style={{ height: (count - last) * spacerRowPx }} />}
    </pre>
  );
}
