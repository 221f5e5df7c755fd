// The start of a long text, for a view that shows only that much of it
// (the engine lays a text out whole whenever it is shown): its first lines
// that fit in `limit` characters, or the first `limit` characters when its
// first line is longer, never half of a surrogate pair.
export function startOf(text: string, limit: number): string {
  if (text.length <= limit) return text;
  const end = text.lastIndexOf('\n', limit);
  if (end > 0) return text.slice(0, end);
  const last = text.charCodeAt(limit - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit);
}
