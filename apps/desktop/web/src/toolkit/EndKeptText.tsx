// A one-line text that may be too long for its place, cut in its middle:
// its start gives way, ending in an ellipsis, and its last characters stay
// in view, where names that begin alike tell themselves apart (a project
// and its conflicted copies, each of another time).

// About the width of a copy's time and its closing bracket.
export const KEPT_END_CHARS = 20;

const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

export function EndKeptText({ text }: { text: string }) {
  if (text.length <= KEPT_END_CHARS) return text;
  let at = text.length - KEPT_END_CHARS;
  // Never half of a surrogate pair on either side.
  if (isLow(text.charCodeAt(at))) --at;
  return (
    <span className="end-kept">
      <span className="end-kept-start">{text.slice(0, at)}</span>
      <span className="end-kept-end">{text.slice(at)}</span>
    </span>
  );
}
