// A part of a long text, in a buffer of its own, for a view to draw. In
// this engine a slice shares the buffer of the whole text, and the engine
// keeps texts it has laid out in its own caches until some thousands of
// others have pushed them out: a row of a large response drawn as a slice
// of it kept the whole body, tens of megabytes, long after its run was
// replaced or its tab closed. A join writes the characters anew (a slice
// of a string joined to another, or padded, still shares the whole).
export function ownText(part: string): string {
  return [part, ''].join('');
}
