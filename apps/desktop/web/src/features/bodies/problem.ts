// A problem found in a body: where it was found (in UTF-16 code units, the
// unit of the code editor) and one fixed message.

export interface Problem {
  offset: number;
  message: string;
}

// "line {line}, column {column}" of an offset: lines are counted by line
// feeds before it, the column from the last of them.
export function positionText(text: string, offset: number): string {
  let line = 1;
  let lineStart = 0;
  for (let i = text.indexOf('\n'); i >= 0 && i < offset; i = text.indexOf('\n', i + 1)) {
    ++line;
    lineStart = i + 1;
  }
  return `line ${line}, column ${offset - lineStart + 1}`;
}
