// A run's test results or console lines. A script that records a test or a
// line per item of an answer makes hundreds of thousands, and the web view
// lays long lists out in more than linear time, so only the entries in
// view (and a margin around them) are drawn, between two spacers of the
// height of the entries left out. Each entry wraps in rows of the list's
// width, cut where rowStarts cuts them rather than where the engine would,
// so its height follows from its text and the width alone. An entry of
// very many rows (a console line of megabytes) draws only its rows in view.

import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { ReactNode, RefObject } from 'react';
import { itemOfRow, ownText, rowWindow, useScrollView } from '../../toolkit';
import { ROW_UNITS } from './CodeView';
import { rowStarts } from './wrapRows';

export interface OutputEntries {
  count: number;
  // Never empty: an entry is as high as its rows.
  text: (i: number) => string;
  // The length of the text when it holds no line feed, else -1: most
  // entries are told to be one row without their text being built.
  lineLength: (i: number) => number;
  className: (i: number) => string;
}

// Matches the stylesheet's line height of .response-tests and .response-console.
export const OUTPUT_ROW_PX = 20;
// An entry of more rows is drawn only where it is in view.
export const WHOLE_ENTRY_ROWS = 200;
const PROBE_UNITS = 64;

interface Layout {
  rows: number;
  // The first row of each entry, and one past the last row.
  start: Float64Array;
  // Where the rows after the first begin, for each entry of more than one.
  cuts: Map<number, number[]>;
}

function layoutOf(entries: OutputEntries, columns: number): Layout {
  const start = new Float64Array(entries.count + 1);
  const cuts = new Map<number, number[]>();
  for (let i = 0; i < entries.count; ++i) {
    const length = entries.lineLength(i);
    let rows = 1;
    if (length < 0 || length > columns) {
      const at = rowStarts(entries.text(i), columns);
      if (at.length > 0) cuts.set(i, at);
      rows += at.length;
    }
    start[i + 1] = start[i]! + rows;
  }
  return { rows: start[entries.count]!, start, cuts };
}

// How many columns of the list's font its content box holds; ROW_UNITS
// where nothing lays out, and 0 until the list is there to measure. Read
// before the list is painted, so that it is never drawn at a width it does
// not have.
function useColumns(ref: RefObject<HTMLElement | null>, width: number): number {
  const [columns, setColumns] = useState(0);
  useLayoutEffect(() => {
    const list = ref.current;
    if (!list) return;
    const probe = list.ownerDocument.createElement('span');
    probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre';
    probe.textContent = '0'.repeat(PROBE_UNITS);
    list.append(probe);
    const unit = probe.getBoundingClientRect().width / PROBE_UNITS;
    probe.remove();
    const style = getComputedStyle(list);
    const inner = list.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    setColumns(unit > 0 && inner > 0 ? Math.max(1, Math.floor(inner / unit)) : ROW_UNITS);
  }, [ref, width]);
  return columns;
}

interface EntryProps {
  text: string;
  className: string;
  cuts: number[] | undefined;
  // The rows drawn; those before and after stand as padding of that height.
  from: number;
  to: number;
  rows: number;
  rowPx: number;
  position: number;
  setSize: number;
}

const OutputEntry = memo(function OutputEntry({ text, className, cuts, from, to, rows, rowPx, position, setSize }: EntryProps) {
  const parts: ReactNode[] = [];
  const rowStart = (r: number) => (r === 0 ? 0 : r > (cuts?.length ?? 0) ? text.length : cuts![r - 1]!);
  for (let r = from; r < to; ++r) {
    const end = rowStart(r + 1);
    parts.push(ownText(text.slice(rowStart(r), end)));
    // A row the text's own line feed does not end.
    if (r + 1 < to && text.charCodeAt(end - 1) !== 0x0a) parts.push(<br key={r} />);
  }
  const cut = from > 0 || to < rows;
  return (
    <li
      className={className}
      aria-posinset={position}
      aria-setsize={setSize}
      style={cut ? { paddingTop: from * rowPx, paddingBottom: (rows - to) * rowPx } : undefined}
    >
      {parts}
    </li>
  );
});

const NO_ENTRIES: OutputEntries = { count: 0, text: () => '', lineLength: () => 0, className: () => '' };

const spacer = (key: string, px: number) => px > 0 && <li key={key} role="none" aria-hidden="true" className="output-spacer" style={{ height: px }} />;

export function OutputList({ ordered, label, className, entries }: { ordered: boolean; label: string; className: string; entries: OutputEntries }) {
  const box = useRef<HTMLOListElement & HTMLUListElement>(null);
  const view = useScrollView(box);
  const columns = useColumns(box, view.width);
  const layout = useMemo(() => layoutOf(columns > 0 ? entries : NO_ENTRIES, columns), [entries, columns]);
  // New entries start at their top.
  useEffect(() => {
    if (box.current) box.current.scrollTop = 0;
  }, [entries]);
  const { first, last, spacerRowPx } = rowWindow(view, layout.rows, OUTPUT_ROW_PX);

  const drawn: ReactNode[] = [];
  let before = 0;
  let after = 0;
  if (last > first) {
    const a = itemOfRow(layout.start, first);
    const b = itemOfRow(layout.start, last - 1);
    before = layout.start[a]!;
    after = layout.rows - layout.start[b + 1]!;
    for (let i = a; i <= b; ++i) {
      const top = layout.start[i]!;
      const rows = layout.start[i + 1]! - top;
      const whole = rows <= WHOLE_ENTRY_ROWS;
      drawn.push(
        <OutputEntry
          key={i}
          text={entries.text(i)}
          className={entries.className(i)}
          cuts={layout.cuts.get(i)}
          from={whole ? 0 : Math.max(0, first - top)}
          to={whole ? rows : Math.min(rows, last - top)}
          rows={rows}
          rowPx={spacerRowPx}
          position={i + 1}
          setSize={entries.count}
        />,
      );
    }
  }
  const children = [spacer('before', before * spacerRowPx), ...drawn, spacer('after', after * spacerRowPx)];
  // A tab stop of its own: the list scrolls, and the keyboard scrolls it.
  const props = { className, 'aria-label': label, tabIndex: 0, 'data-count': entries.count };
  return ordered ? (
    <ol ref={box} {...props}>
      {children}
    </ol>
  ) : (
    <ul ref={box} {...props}>
      {children}
    </ul>
  );
}
