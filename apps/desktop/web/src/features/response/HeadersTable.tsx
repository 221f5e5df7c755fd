// The answer's headers: a row each, in answer order, the name a row header
// cell beside the value. An answer may carry some 30,000 (the HTTP client
// takes 300 KB of them), and the web view lays a long table out in more
// than linear time (20,000 rows held the window for over 30 s), so only the
// rows in view are drawn, between spacers of the height of the others.
// Each cell is cut into rows of its column's width as the test and console
// lists cut their entries, so that a header's height follows from its text
// and the width alone; a header of very many rows draws only those in view.

import { useMemo, useRef } from 'react';
import type { HeaderPair } from '../../model';
import { useScrollView, WindowedList } from '../../toolkit';
import type { ItemSpan } from '../../toolkit';
import { ROW_UNITS } from './CodeView';
import { columnsOf, useTextBox } from './textColumns';
import { drawnRows, rowStarts } from './wrapRows';

// Matches the stylesheet's line height of .response-headers.
export const HEADER_ROW_PX = 20;
// A header of more rows is drawn only where it is in view.
const WHOLE_HEADER_ROWS = 200;
// The names take at most this share of the width, and as many columns as
// the longest one, with this many blank columns after them.
const NAME_SHARE = 0.4;
const GAP_COLUMNS = 2;

interface Layout {
  nameColumns: number;
  // Where each header's rows begin, in px, and one past the last.
  starts: Float64Array;
  // Where the rows after the first begin, for each cell of more than one.
  nameCuts: Map<number, number[]>;
  valueCuts: Map<number, number[]>;
}

// Where `text` is cut into rows of `columns`, when it takes more than one.
function cutsOf(text: string, columns: number): number[] | null {
  if (text.length <= columns && text.indexOf('\n') < 0) return null;
  const cuts = rowStarts(text, columns);
  return cuts.length > 0 ? cuts : null;
}

function layoutOf(headers: HeaderPair[], columns: number): Layout {
  let longest = 1;
  for (const [name] of headers) longest = Math.max(longest, name.length);
  const nameColumns = Math.max(1, Math.min(longest, Math.floor(columns * NAME_SHARE)));
  const valueColumns = Math.max(1, columns - nameColumns - GAP_COLUMNS);
  const starts = new Float64Array(headers.length + 1);
  const nameCuts = new Map<number, number[]>();
  const valueCuts = new Map<number, number[]>();
  headers.forEach(([name, value], i) => {
    const nameAt = cutsOf(name, nameColumns);
    const valueAt = cutsOf(value, valueColumns);
    if (nameAt) nameCuts.set(i, nameAt);
    if (valueAt) valueCuts.set(i, valueAt);
    const rows = 1 + Math.max(nameAt?.length ?? 0, valueAt?.length ?? 0);
    starts[i + 1] = starts[i]! + rows * HEADER_ROW_PX;
  });
  return { nameColumns, starts, nameCuts, valueCuts };
}

// The rows of one cell between `from` and `to`, the rows of the header
// drawn, with those before them standing as padding.
function cell(text: string, cuts: number[] | undefined, from: number, to: number) {
  const rows = 1 + (cuts?.length ?? 0);
  const first = Math.min(from, rows);
  const end = Math.min(to, rows);
  return { content: drawnRows(text, cuts, first, end), style: first > 0 ? { paddingTop: first * HEADER_ROW_PX } : undefined };
}

export function HeadersTable({ headers }: { headers: HeaderPair[] }) {
  const box = useRef<HTMLDivElement>(null);
  const view = useScrollView(box);
  // ROW_UNITS where nothing lays out, and nothing until the box is there
  // to measure.
  const textBox = useTextBox(box, view.width);
  const columns = textBox ? columnsOf(textBox, ROW_UNITS) : 0;
  const layout = useMemo(() => (columns > 0 ? layoutOf(headers, columns) : null), [headers, columns]);

  const renderRow = (i: number, _control: unknown, span: ItemSpan) => {
    const [name, value] = headers[i]!;
    const rows = (layout!.starts[i + 1]! - layout!.starts[i]!) / HEADER_ROW_PX;
    const whole = rows <= WHOLE_HEADER_ROWS;
    const from = whole ? 0 : Math.floor(span.from / HEADER_ROW_PX);
    const to = whole ? rows : Math.ceil(span.to / HEADER_ROW_PX);
    const shownName = cell(name, layout!.nameCuts.get(i), from, to);
    const shownValue = cell(value, layout!.valueCuts.get(i), from, to);
    return (
      <>
        <th scope="row" style={shownName.style}>
          {shownName.content}
        </th>
        <td style={shownValue.style}>{shownValue.content}</td>
      </>
    );
  };
  const unitPx = textBox?.unitPx || 8;
  return (
    // A tab stop of its own: the box scrolls, and the keyboard scrolls it.
    <div ref={box} className="response-headers-box" tabIndex={0}>
      <table className="response-headers" aria-label="Response headers" aria-rowcount={headers.length}>
        {layout && (
          <>
            <colgroup>
              <col style={{ width: (layout.nameColumns + GAP_COLUMNS) * unitPx }} />
              <col />
            </colgroup>
            <WindowedList
              element="tbody"
              count={headers.length}
              itemPx={layout.starts}
              focus="rows"
              scroller={box}
              columns={2}
              headRows={0}
              renderItem={renderRow}
              itemProps={(i) => ({ style: { height: layout.starts[i + 1]! - layout.starts[i]! } })}
            />
          </>
        )}
      </table>
    </div>
  );
}
