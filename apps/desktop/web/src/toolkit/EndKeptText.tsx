// A one-line text that may be too long for its place, cut in its middle:
// its start gives way, ending in an ellipsis, and its last characters stay
// in view, where names that begin alike tell themselves apart (a project
// and its conflicted copies, each of another time).

// About the width of a copy's time and its closing bracket.
export const KEPT_END_CHARS = 20;

const isLow = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

// Where the end kept begins: at a blank in its first half, so that it
// shows whole words; else that many characters from the end, never half
// of a surrogate pair.
function endStart(text: string): number {
  const at = text.length - KEPT_END_CHARS;
  const blank = text.slice(at, at + KEPT_END_CHARS / 2).search(/\s/);
  if (blank >= 0) return at + blank;
  return isLow(text.charCodeAt(at)) ? at - 1 : at;
}

export function EndKeptText({ text }: { text: string }) {
  if (text.length <= KEPT_END_CHARS) return text;
  const at = endStart(text);
  return (
    <span className="end-kept">
      <span className="end-kept-start">{text.slice(0, at)}</span>
      <span className="end-kept-end">{text.slice(at)}</span>
    </span>
  );
}
