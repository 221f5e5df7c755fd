// An editable table whose rows come from a file or a run (headers, params
// and form fields of an imported request, variables, values set by
// scripts): past LONG_TABLE_ROWS rows it scrolls in a box of its own and
// draws only the rows in view, a windowed list of rows of one height
// (TABLE_ROW_PX) whose controls Tab walks through row by row.

import { useRef } from 'react';
import type { ReactNode } from 'react';
import { WindowedList } from './WindowedList';

// Matches the stylesheet's height of a row of these tables.
export const TABLE_ROW_PX = 32;
export const LONG_TABLE_ROWS = 100;

export interface WindowedTableProps {
  label: string;
  // The head's cells.
  head: ReactNode;
  columns: number;
  count: number;
  // The cells of row i.
  renderRow: (index: number) => ReactNode;
}

export function WindowedTable({ label, head, columns, count, renderRow }: WindowedTableProps) {
  const box = useRef<HTMLDivElement>(null);
  return (
    <div ref={box} className="windowed-table" {...(count > LONG_TABLE_ROWS ? { 'data-long': '' } : {})}>
      <table aria-label={label} aria-rowcount={count + 1}>
        <thead>
          <tr aria-rowindex={1}>{head}</tr>
        </thead>
        {/* The last row stays drawn: a row added there takes the focus. */}
        <WindowedList element="tbody" count={count} itemPx={TABLE_ROW_PX} focus="rows" scroller={box} columns={columns} keep={count - 1} renderItem={renderRow} />
      </table>
    </div>
  );
}
