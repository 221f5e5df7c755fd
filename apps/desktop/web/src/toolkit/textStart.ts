// The start of a long text, for a view that shows only that much of it:
// the engine lays a text out whole whenever it is shown, about half a
// millisecond a kilobyte for a long line, and more than linearly past a
// megabyte.

const isHigh = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

// The first `limit` characters, never half of a surrogate pair.
function firstUnits(text: string, limit: number): string {
  return text.slice(0, isHigh(text.charCodeAt(limit - 1)) ? limit - 1 : limit);
}

// Its first lines that fit in `limit` characters, or the first `limit`
// characters when its first line is longer.
export function startOf(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const end = text.lastIndexOf('\n', limit);
  return end > 0 ? text.slice(0, end) : firstUnits(text, limit);
}

// Of a text shown on a line or in a sentence: at most `limit` characters of
// it and an ellipsis where it goes on.
export function clipped(text: string, limit: number): string {
  return text.length <= limit ? text : `${firstUnits(text, limit)}…`;
}

// The most of a name or label that one line of a tree, a list or a tab
// lays out. No line shows that many, and the engine measures what a line
// holds whole at every drawing: a tree row named with 100,000 characters
// cost the window some 50 ms each time the pointer came onto it.
export const LINE_CHARS = 1000;

// The first LINE_CHARS characters, with no ellipsis: the line draws its own
// where it cuts the text, and what it holds stays the start of the name
// its element is called by.
export const lineText = (text: string): string => (text.length <= LINE_CHARS ? text : firstUnits(text, LINE_CHARS));
