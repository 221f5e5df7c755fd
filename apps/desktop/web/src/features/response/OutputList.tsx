// A run's test results or console lines. A script that records a test or a
// line per item of an answer makes hundreds of thousands, and the web view
// lays long lists out in more than linear time, so only the entries in
// view (and a margin around them) are drawn, between two spacers of the
// height of the entries left out. Each entry wraps in rows of the list's
// width, cut where rowStarts cuts them rather than where the engine would,
// so its height follows from its text and the width alone. An entry of
// very many rows (a console line of megabytes) draws only its rows in view.

import { memo, useEffect, useMemo, useRef } from 'react';
import type { ReactNode } from 'react';
import { itemOfRow, rowWindow, useScrollView } from '../../toolkit';
import { ROW_UNITS } from './CodeView';
import { columnsOf, useTextBox } from './textColumns';
import { drawnRows, rowStarts } from './wrapRows';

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
  const cut = from > 0 || to < rows;
  return (
    <li
      className={className}
      aria-posinset={position}
      aria-setsize={setSize}
      style={cut ? { paddingTop: from * rowPx, paddingBottom: (rows - to) * rowPx } : undefined}
    >
      {drawnRows(text, cuts, from, to)}
    </li>
  );
});

const NO_ENTRIES: OutputEntries = { count: 0, text: () => '', lineLength: () => 0, className: () => '' };

const spacer = (key: string, px: number) => px > 0 && <li key={key} role="none" aria-hidden="true" className="output-spacer" style={{ height: px }} />;

export function OutputList({ ordered, label, className, entries }: { ordered: boolean; label: string; className: string; entries: OutputEntries }) {
  const box = useRef<HTMLOListElement & HTMLUListElement>(null);
  const view = useScrollView(box);
  // ROW_UNITS where nothing lays out, and 0 until the list is there to measure.
  const textBox = useTextBox(box, view.width);
  const columns = textBox ? columnsOf(textBox, ROW_UNITS) : 0;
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
