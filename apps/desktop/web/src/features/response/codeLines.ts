// The lines a code view shows, made on demand: a text's own lines (plain or
// with the JSON highlighter's tokens), or the printed lines of a JSON text
// from its line index, so that a large response is never printed whole.

import { highlightRanges, prettyContentBound, prettyJsonContent, prettyJsonLine, prettyLineBound } from '../bodies';
import type { HighlightRanges, PrettyJson } from '../bodies';

export interface LineToken {
  // An index into RANGE_KINDS.
  kind: number;
  // Offsets within the line; `to` exclusive.
  from: number;
  to: number;
}

export interface CodeLines {
  count: number;
  line: (i: number) => string;
  length: (i: number) => number;
  // At least length(i), and cheaper to know; absent when length is cheap.
  bound?: (i: number) => number;
  // The tokens of line i (whose text is `text`) within [from, to), with
  // offsets counted from `from`.
  tokens?: (i: number, text: string, from: number, to: number) => LineToken[];
  // Blank columns drawn before each row of line i, which its text leaves
  // out; absent or 0 for none.
  indent?: (i: number) => number;
  // The rows a code view lays these lines out in, once it has measured
  // them.
  rows?: Rows;
}

export interface Rows {
  count: number;
  // The line of row r and which of its rows it is.
  at: (r: number) => [number, number];
}

// A printed line's indent up to this many columns is written out in blanks,
// as the printer writes it (so what any ordinary body shows, and what a copy
// of it holds, is the printer's text); a deeper line's indent is drawn as an
// offset instead, so that its text stays as short as its tokens. Written
// out, the indents of nesting n deep add up to n² columns.
export const WRITTEN_INDENT_UNITS = 256;
// The widest offset drawn, in columns. The web view lays out nothing wider
// than about 2^25 px; deeper than this, the levels past the written ones
// are drawn closer together, the deepest at this offset.
export const MAX_INDENT_UNITS = 1_000_000;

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

function tokensBetween(ranges: HighlightRanges, from: number, to: number): LineToken[] {
  const out: LineToken[] = [];
  for (let i = firstTokenAfter(ranges, from); i < ranges.count && ranges.starts[i]! < to; ++i) {
    out.push({ kind: ranges.kinds[i]!, from: Math.max(ranges.starts[i]!, from) - from, to: Math.min(ranges.ends[i]!, to) - from });
  }
  return out;
}

// Highlighting reads the whole text once (a token's kind can depend on
// what follows it, and a text the highlighter cannot read goes plain from
// there); the lines then take their share.
export function textLines(text: string, highlight: boolean): CodeLines {
  const starts = lineStarts(text);
  const count = starts.length;
  const endOf = (i: number) => (i + 1 < count ? starts[i + 1]! - 1 : text.length);
  const lines: CodeLines = { count, line: (i) => text.slice(starts[i]!, endOf(i)), length: (i) => endOf(i) - starts[i]! };
  if (highlight) {
    const ranges = highlightRanges(text);
    lines.tokens = (i, _text, from, to) => tokensBetween(ranges, starts[i]! + from, starts[i]! + to);
  }
  return lines;
}

// Printed JSON keeps every token on one line and every key beside its
// colon, so each line is highlighted on its own, exactly as the whole
// would be; a printed scalar stays plain, as the highlighter leaves it.
export function prettyLines(pretty: PrettyJson): CodeLines {
  const first = pretty.text.charCodeAt(pretty.starts[0] ?? 0);
  const structured = first === 123 || first === 91;
  const { width, depths } = pretty;
  const written = (i: number) => depths[i]! * width <= WRITTEN_INDENT_UNITS;
  const line = (i: number) => (written(i) ? prettyJsonLine(pretty, i) : prettyJsonContent(pretty, i));
  const lines: CodeLines = {
    count: pretty.count,
    line,
    length: (i) => line(i).length,
    bound: (i) => (written(i) ? prettyLineBound(pretty, i) : prettyContentBound(pretty, i)),
  };
  const deepest = pretty.maxDepth * width;
  if (deepest > WRITTEN_INDENT_UNITS) {
    const scale = Math.min(1, (MAX_INDENT_UNITS - WRITTEN_INDENT_UNITS) / (deepest - WRITTEN_INDENT_UNITS));
    lines.indent = (i) => {
      const columns = depths[i]! * width;
      return columns <= WRITTEN_INDENT_UNITS ? 0 : WRITTEN_INDENT_UNITS + (columns - WRITTEN_INDENT_UNITS) * scale;
    };
  }
  if (structured) {
    // A long line shows in many rows: its tokens are read once.
    const cache = new Map<number, HighlightRanges>();
    lines.tokens = (i, text, from, to) => {
      let ranges = cache.get(i);
      if (!ranges) {
        if (cache.size > 512) cache.clear();
        ranges = highlightRanges(text, true);
        cache.set(i, ranges);
      }
      return tokensBetween(ranges, from, to);
    };
  }
  return lines;
}
