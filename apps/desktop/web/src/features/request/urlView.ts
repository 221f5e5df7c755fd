// Where the URL field's view stands in its text, and how wide the text
// around the view is, for an overlay that draws the part in view only.

// The overlay marks the blocks of this many characters that the input's
// view stands in, and one block either side: far wider than any view, so
// that a view whose characters are wider or narrower than the URL's mean
// still has its own marked.
export const MARKED_BLOCK = 512;

export interface Span {
  from: number;
  to: number;
}

// The blocks in and beside the input's view, told from where the view
// stands in the input's text at the text's mean width a character. Before
// the input is laid out, the first blocks.
export function spanInView(field: HTMLInputElement): Span {
  const perChar = field.scrollWidth / Math.max(1, field.value.length);
  const [first, last] = perChar > 0 ? [field.scrollLeft / perChar, (field.scrollLeft + field.clientWidth) / perChar] : [0, 0];
  return { from: Math.max(0, Math.floor(first / MARKED_BLOCK) - 1) * MARKED_BLOCK, to: (Math.floor(last / MARKED_BLOCK) + 2) * MARKED_BLOCK };
}

const PRINTABLE = Array.from({ length: 0x7f - 0x20 }, (_, i) => String.fromCharCode(0x20 + i)).join('');
const NOT_PRINTABLE = /[^\x20-\x7e]/;
// The probe's length: long enough to tell a fraction of a pixel's advance
// to a quarter of a pixel over 250,000 characters.
const PROBE_CHARS = PRINTABLE.length * 172;

// The one advance the font of `within` gives every printable ASCII
// character (a monospace font's), measured as laid out there; null when
// they differ.
export function monospaceAdvance(within: HTMLElement): number | null {
  const probe = document.createElement('span');
  probe.style.cssText = 'position: absolute; visibility: hidden; white-space: pre';
  within.appendChild(probe);
  const widthOf = (text: string) => {
    probe.textContent = text;
    return probe.getBoundingClientRect().width;
  };
  const mixed = widthOf(PRINTABLE.repeat(PROBE_CHARS / PRINTABLE.length));
  const same = widthOf('0'.repeat(PROBE_CHARS));
  probe.remove();
  return same > 0 && Math.abs(mixed - same) < 0.5 ? same / PROBE_CHARS : null;
}

// How wide a text is drawn at that advance, or null when it holds a
// character the advance may not be of.
export const widthAt = (text: string, advance: number | null): number | null => (advance === null || NOT_PRINTABLE.test(text) ? null : text.length * advance);
