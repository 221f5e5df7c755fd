// The line break a text is written with. The editors show every line end
// as a line of their own and hand back text with one kind of break, where
// a script, a body or a description written on another system may end its
// lines with CR LF, or a bare CR: what they hand back is joined with the
// break the text came with, so that showing it changes nothing and an edit
// keeps it. A text whose lines end in more than one way comes back with
// line feeds once it is edited.

const LINE_FEED = '\n';

// The one break every line of the text ends with; a line feed for a text
// of one line or of mixed breaks.
export function lineBreakOf(text: string): string {
  // Most texts have no CR at all, and long bodies are scanned only once.
  if (!text.includes('\r')) return LINE_FEED;
  if (!/\r(?!\n)|(?<!\r)\n/.test(text)) return '\r\n';
  return text.includes(LINE_FEED) ? LINE_FEED : '\r';
}

// A text with line feeds (as an editor gives it) with `lineBreak` in their place.
export const withLineBreak = (text: string, lineBreak: string): string => (lineBreak === LINE_FEED ? text : text.replaceAll(LINE_FEED, lineBreak));

// The text as an editor shows it: every break a line feed.
export const withLineFeeds = (text: string): string => (text.includes('\r') ? text.replace(/\r\n?/g, LINE_FEED) : text);
