// A text in rows of at most so many columns, as a monospaced list draws it:
// a row for each line, and a line longer than the row goes on in further
// rows, cut after its last blank that leaves the row at least half full,
// else after the row's last column (never between the two halves of a
// surrogate pair). Cutting here rather than letting the engine wrap makes
// the height of every entry known from its text alone.

import { createElement } from 'react';
import type { ReactNode } from 'react';
import { ownText } from '../../toolkit';

const SPACE = 0x20;
const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;
const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

// Where each row after the first begins. A line feed stays at the end of
// the row it ends; one that ends the whole text starts no row (the engine
// draws no line after it).
export function rowStarts(text: string, columns: number): number[] {
  const starts: number[] = [];
  const half = Math.max(1, Math.floor(columns / 2));
  for (let line = 0; ; ) {
    const feed = text.indexOf('\n', line);
    const end = feed < 0 ? text.length : feed;
    for (let at = line; end - at > columns; ) {
      let cut = at + columns;
      let blank = cut - 1;
      while (blank >= at + half && text.charCodeAt(blank) !== SPACE) --blank;
      if (blank >= at + half) cut = blank + 1;
      // A row one column wide holds the pair whole.
      else if (isLow(text.charCodeAt(cut)) && isHigh(text.charCodeAt(cut - 1))) cut += cut - 1 > at ? -1 : 1;
      if (cut >= end) break;
      starts.push(cut);
      at = cut;
    }
    if (feed < 0 || feed === text.length - 1) return starts;
    line = feed + 1;
    starts.push(line);
  }
}

// Rows `from` to `to` (exclusive) of a text cut at `cuts` (rowStarts), as
// drawn: each row's text, and a line break after each that the text's own
// line feed does not end.
export function drawnRows(text: string, cuts: number[] | undefined, from: number, to: number): ReactNode[] {
  const parts: ReactNode[] = [];
  const rowStart = (r: number) => (r === 0 ? 0 : r > (cuts?.length ?? 0) ? text.length : cuts![r - 1]!);
  for (let r = from; r < to; ++r) {
    const end = rowStart(r + 1);
    parts.push(ownText(text.slice(rowStart(r), end)));
    if (r + 1 < to && text.charCodeAt(end - 1) !== 0x0a) parts.push(createElement('br', { key: r }));
  }
  return parts;
}
