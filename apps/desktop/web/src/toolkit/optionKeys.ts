// The keys of a select, as the engine's own select answers them, for a
// list of options drawn by the page: where the arrows, Home, End and the
// page keys go, and which option a typed prefix finds.

// The option a key moves to from `from` (-1: none chosen) among `count`,
// `page` options a page; null for a key that moves nowhere. The engine's
// closed select moves three options a page.
export function stepTo(key: string, from: number, count: number, page = 3): number | null {
  if (count === 0) return null;
  let to: number;
  if (key === 'ArrowDown') to = from + 1;
  else if (key === 'ArrowUp') to = from < 0 ? 0 : from - 1;
  else if (key === 'Home') to = 0;
  else if (key === 'End') to = count - 1;
  else if (key === 'PageDown') to = from + page;
  else if (key === 'PageUp') to = from < 0 ? 0 : from - page;
  else return null;
  return Math.min(count - 1, Math.max(0, to));
}

// Letters typed within this long of each other make one prefix, as in the
// engine's select.
export const TYPE_AHEAD_MS = 1000;

export interface TypeAhead {
  text: string;
  at: number;
}

// Whether a key at `now` goes on the prefix typed before.
export const stillTyping = (before: TypeAhead | null, now: number): before is TypeAhead => before !== null && now - before.at < TYPE_AHEAD_MS;

// The prefix after a key typed at `now`: added to the one before while it
// is recent, else begun anew.
export function typedPrefix(before: TypeAhead | null, key: string, now: number): TypeAhead {
  return { text: stillTyping(before, now) ? before.text + key : key, at: now };
}

const folded = (text: string) => text.trimStart().toLowerCase();

// The option the prefix finds, looking on from `from` and round from the
// top: one letter typed again and again steps through the options that
// begin with it, after the one at `from`; a longer prefix is first the
// option it is the whole text of (a name typed out finds that name rather
// than a longer one that begins with it), else the first that begins with
// it, which may still be the option at `from`. null when none begins with it.
export function findByPrefix(labelOf: (index: number) => string, count: number, from: number, prefix: string): number | null {
  const wanted = prefix.toLowerCase();
  const repeated = [...wanted].every((c) => c === wanted[0]);
  const text = repeated ? wanted[0]! : wanted;
  const start = repeated || from < 0 ? from + 1 : from;
  let found: number | null = null;
  for (let n = 0; n < count; ++n) {
    const i = (start + n) % count;
    const label = folded(labelOf(i));
    if (!label.startsWith(text)) continue;
    if (repeated || label.length === text.length) return i;
    found ??= i;
  }
  return found;
}
