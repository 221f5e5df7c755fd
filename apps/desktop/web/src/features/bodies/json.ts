// The JSON printer and highlighter. Bodies hold "{{name}}" references, so
// the printer can accept one wherever a value may stand and carries it
// through as written. Both scan character codes in one forward pass and keep
// their own stack instead of recursing: a response of any size or depth is
// printed without exhausting the script stack, and nothing here throws.

import type { Problem } from './problem';

export type PrintResult = { ok: true; text: string } | { ok: false; problem: Problem };

const SPACE = 32;
const TAB = 9;
const LF = 10;
const CR = 13;
const QUOTE = 34;
const BACKSLASH = 92;
const OPEN_BRACE = 123;
const CLOSE_BRACE = 125;
const OPEN_BRACKET = 91;
const CLOSE_BRACKET = 93;
const COMMA = 44;
const COLON = 58;
const MINUS = 45;
const PLUS = 43;
const DOT = 46;
const ZERO = 48;
const NINE = 57;

const isWhite = (c: number) => c === SPACE || c === LF || c === CR || c === TAB;
const isDigit = (c: number) => c >= ZERO && c <= NINE;
const isHex = (c: number) => isDigit(c) || (c >= 65 && c <= 70) || (c >= 97 && c <= 102);

function skipWhite(text: string, p: number): number {
  const n = text.length;
  while (p < n && isWhite(text.charCodeAt(p))) ++p;
  return p;
}

// The end of the JSON string that opens at p (a double quote), or -1.
export function scanString(text: string, p: number): number {
  const n = text.length;
  let i = p + 1;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) return i + 1;
    if (c < 0x20) return -1;
    if (c !== BACKSLASH) {
      ++i;
      continue;
    }
    const e = text.charCodeAt(i + 1);
    // " \ / b f n r t
    if (e === QUOTE || e === BACKSLASH || e === 47 || e === 98 || e === 102 || e === 110 || e === 114 || e === 116) i += 2;
    else if (e === 117 && isHex(text.charCodeAt(i + 2)) && isHex(text.charCodeAt(i + 3)) && isHex(text.charCodeAt(i + 4)) && isHex(text.charCodeAt(i + 5)))
      i += 6;
    else return -1;
  }
  return -1;
}

// The end of the longest JSON number at p, or -1.
export function scanNumber(text: string, p: number): number {
  let i = p;
  if (text.charCodeAt(i) === MINUS) ++i;
  const first = text.charCodeAt(i);
  if (first === ZERO) ++i;
  else if (isDigit(first)) while (isDigit(text.charCodeAt(i))) ++i;
  else return -1;
  if (text.charCodeAt(i) === DOT && isDigit(text.charCodeAt(i + 1))) {
    i += 2;
    while (isDigit(text.charCodeAt(i))) ++i;
  }
  const e = text.charCodeAt(i);
  if (e === 101 || e === 69) {
    let j = i + 1;
    const sign = text.charCodeAt(j);
    if (sign === PLUS || sign === MINUS) ++j;
    if (isDigit(text.charCodeAt(j))) {
      while (isDigit(text.charCodeAt(j))) ++j;
      i = j;
    }
  }
  return i;
}

// The end of true, false or null at p, or -1.
export function scanWord(text: string, p: number): number {
  const c = text.charCodeAt(p);
  const word = c === 116 ? 'true' : c === 102 ? 'false' : c === 110 ? 'null' : null;
  return word !== null && text.startsWith(word, p) ? p + word.length : -1;
}

// The end of a "{{...}}" reference at p (up to the first "}}"), or -1.
export function scanReference(text: string, p: number): number {
  if (text.charCodeAt(p) !== OPEN_BRACE || text.charCodeAt(p + 1) !== OPEN_BRACE) return -1;
  const close = text.indexOf('}}', p + 2);
  return close < 0 ? -1 : close + 2;
}

// What the printer reads next.
const VALUE = 0;
const MEMBER = 1;
const AFTER = 2;

export const TOO_LARGE = 'The text is too large to format';

// Deep nesting indents quadratically: a printed text past this many code
// units (far beyond any ordinary body's growth) is not made at all.
const printedLimit = (length: number) => Math.min(1 << 29, Math.max(1 << 26, length * 8));

// The printed text grows in one buffer of UTF-16 code units, copied from
// the source unit by unit: no string per token, and lone surrogates stay
// exactly as written.
class Output {
  buffer: Uint16Array;
  length = 0;
  constructor(capacity: number) {
    this.buffer = new Uint16Array(capacity);
  }
  reserve(more: number): void {
    const need = this.length + more;
    if (need <= this.buffer.length) return;
    const grown = new Uint16Array(Math.max(need, this.buffer.length * 2));
    grown.set(this.buffer.subarray(0, this.length));
    this.buffer = grown;
  }
  copy(text: string, from: number, to: number): void {
    this.reserve(to - from);
    const b = this.buffer;
    let at = this.length;
    for (let i = from; i < to; ++i) b[at++] = text.charCodeAt(i);
    this.length = at;
  }
  // A line feed (when asked), `spaces` spaces, then `after` (when > 0).
  breakLine(lineFeed: boolean, spaces: number, after: number): void {
    this.reserve(spaces + 2);
    const b = this.buffer;
    let at = this.length;
    if (lineFeed) b[at++] = LF;
    b.fill(SPACE, at, at + spaces);
    at += spaces;
    if (after > 0) b[at++] = after;
    this.length = at;
  }
  unit(code: number): void {
    this.reserve(1);
    this.buffer[this.length++] = code;
  }
  // A text without lone surrogates is decoded natively; otherwise chunk by
  // chunk, which keeps every code unit as it is.
  text(wellFormed: boolean): string {
    const units = this.buffer.subarray(0, this.length);
    if (wellFormed) return new TextDecoder('utf-16le').decode(units);
    const parts: string[] = [];
    const CHUNK = 8192;
    for (let i = 0; i < units.length; i += CHUNK) {
      parts.push(String.fromCharCode(...units.subarray(i, Math.min(i + CHUNK, units.length))));
    }
    return parts.join('');
  }
}

// Without String.prototype.isWellFormed the careful path is taken.
const isWellFormed = (text: string): boolean => {
  const check = (text as { isWellFormed?: () => boolean }).isWellFormed;
  return typeof check === 'function' ? check.call(text) : false;
};

// The printed text with the indent unit of `width` spaces, or the first
// problem. A container's items go one a line; an empty one stays "{}" or
// "[]". Strings, numbers, words and references stay as written.
export function printJson(text: string, acceptReferences: boolean, width: number): PrintResult {
  try {
    return readJson(text, acceptReferences, width, new Output(text.length + (text.length >> 1) + 16));
  } catch {
    // Out of memory for the buffer: the caller keeps the text as it is.
    return { ok: false, problem: { offset: 0, message: TOO_LARGE } };
  }
}

// The first problem of the text, without printing it.
export function checkJson(text: string, acceptReferences: boolean): Problem | null {
  const read = readJson(text, acceptReferences, 0, null);
  return read.ok ? null : read.problem;
}

// Where each line of the printed text begins: the source offset of its
// first token and its depth of nesting. Past `limit` lines it takes no more.
class LineIndex {
  starts: Uint32Array;
  depths: Uint32Array;
  count = 0;
  maxDepth = 0;
  limit: number;
  constructor(capacity: number, limit: number) {
    this.limit = limit;
    this.starts = new Uint32Array(Math.min(capacity, limit));
    this.depths = new Uint32Array(Math.min(capacity, limit));
  }
  // False when the line is one past the limit.
  add(start: number, depth: number): boolean {
    if (this.count === this.limit) return false;
    if (this.count === this.starts.length) {
      const capacity = Math.min(this.count * 2, this.limit);
      const starts = new Uint32Array(capacity);
      starts.set(this.starts);
      this.starts = starts;
      const depths = new Uint32Array(capacity);
      depths.set(this.depths);
      this.depths = depths;
    }
    this.starts[this.count] = start;
    this.depths[this.count] = depth;
    if (depth > this.maxDepth) this.maxDepth = depth;
    ++this.count;
    return true;
  }
}

function readJson(text: string, acceptReferences: boolean, width: number, out: Output | null, lines: LineIndex | null = null): PrintResult {
  const n = text.length;
  const limit = printedLimit(n);
  // Open containers, innermost last: true for an object.
  const objects: boolean[] = [];
  let p = 0;
  let state = VALUE;
  const fail = (offset: number, message: string): PrintResult => ({ ok: false, problem: { offset, message } });

  for (;;) {
    if (state === VALUE) {
      p = skipWhite(text, p);
      const c = text.charCodeAt(p);
      if (c === OPEN_BRACE || c === OPEN_BRACKET) {
        if (acceptReferences && c === OPEN_BRACE) {
          const end = scanReference(text, p);
          if (end >= 0) {
            out?.copy(text, p, end);
            p = end;
            state = AFTER;
            continue;
          }
        }
        const object = c === OPEN_BRACE;
        p = skipWhite(text, p + 1);
        const close = object ? CLOSE_BRACE : CLOSE_BRACKET;
        if (text.charCodeAt(p) === close) {
          if (out) {
            out.unit(c);
            out.unit(close);
          }
          ++p;
          state = AFTER;
          continue;
        }
        objects.push(object);
        if (lines && !lines.add(p, objects.length)) return fail(0, TOO_LARGE);
        if (out) {
          const inner = objects.length * width;
          // Every line below this one starts with at least this indent.
          if (out.length + inner * objects.length > limit) return fail(0, TOO_LARGE);
          out.unit(c);
          out.breakLine(true, inner, 0);
        }
        state = object ? MEMBER : VALUE;
        continue;
      }
      let end: number;
      if (c === QUOTE) {
        end = scanString(text, p);
        if (end < 0) return fail(p, 'Unterminated or invalid string');
      } else {
        end = scanNumber(text, p);
        if (end < 0) end = scanWord(text, p);
        if (end < 0) return fail(p, 'Expected a value');
      }
      out?.copy(text, p, end);
      p = end;
      state = AFTER;
    } else if (state === MEMBER) {
      p = skipWhite(text, p);
      const quoted = text.charCodeAt(p) === QUOTE;
      const end = quoted ? scanString(text, p) : -1;
      if (end < 0) return fail(p, quoted ? 'Unterminated or invalid string' : 'Expected a property name in double quotes');
      const keyStart = p;
      p = skipWhite(text, end);
      if (text.charCodeAt(p) !== COLON) return fail(p, "Expected ':'");
      ++p;
      if (out) {
        out.copy(text, keyStart, end);
        out.unit(COLON);
        out.unit(SPACE);
      }
      state = VALUE;
    } else {
      p = skipWhite(text, p);
      const depth = objects.length;
      if (depth === 0) {
        if (p < n) return fail(p, 'Unexpected text after the JSON');
        return { ok: true, text: out ? out.text(isWellFormed(text)) : '' };
      }
      const object = objects[depth - 1]!;
      const c = text.charCodeAt(p);
      if (c === (object ? CLOSE_BRACE : CLOSE_BRACKET)) {
        if (lines && !lines.add(p, depth - 1)) return fail(0, TOO_LARGE);
        ++p;
        out?.breakLine(true, (depth - 1) * width, c);
        objects.pop();
      } else if (c === COMMA) {
        ++p;
        if (lines && !lines.add(skipWhite(text, p), depth)) return fail(0, TOO_LARGE);
        if (out) {
          out.unit(COMMA);
          out.breakLine(true, depth * width, 0);
        }
        state = object ? MEMBER : VALUE;
      } else {
        return fail(p, object ? "Expected ',' or '}'" : "Expected ',' or ']'");
      }
    }
  }
}

// The printed text of a JSON text (references not accepted), one line at a
// time: an index of where each printed line begins, made in one reading
// pass, and the line's text made on demand. A viewer of a large response
// prints only the lines it shows; joined by line feeds they are exactly
// the printer's text. A line's indent is known from its depth alone, so a
// viewer may draw it instead of writing it out: the printed text of deep
// nesting grows with the square of its depth, its index only with its
// lines.
export interface PrettyJson {
  text: string;
  width: number;
  count: number;
  starts: Uint32Array;
  depths: Uint32Array;
  // The deepest line's depth.
  maxDepth: number;
}

export const TOO_MANY_LINES = 'tooManyLines';

// The index, or null for text that is not JSON, or TOO_MANY_LINES when the
// printed text would have more than `maxLines` lines (found in a pass that
// stops there, so a body of any size costs at most that many lines).
export function indexPrettyJson(text: string, width: number): PrettyJson | null;
export function indexPrettyJson(text: string, width: number, maxLines: number): PrettyJson | typeof TOO_MANY_LINES | null;
export function indexPrettyJson(text: string, width: number, maxLines = 0xffffffff): PrettyJson | typeof TOO_MANY_LINES | null {
  const lines = new LineIndex(Math.max(64, text.length >> 4), maxLines);
  lines.add(skipWhite(text, 0), 0);
  const read = readJson(text, false, width, null, lines);
  if (!read.ok) return read.problem.message === TOO_LARGE ? TOO_MANY_LINES : null;
  return { text, width, count: lines.count, starts: lines.starts, depths: lines.depths, maxDepth: lines.maxDepth };
}

// At least the length of printed line `i` without its indent, found
// without printing it: the source from its first token to the next line's,
// and the blank a printed colon gains.
export function prettyContentBound(pretty: PrettyJson, i: number): number {
  const end = i + 1 < pretty.count ? pretty.starts[i + 1]! : pretty.text.length;
  return end - pretty.starts[i]! + 1;
}

// The same with the indent.
export function prettyLineBound(pretty: PrettyJson, i: number): number {
  return pretty.depths[i]! * pretty.width + prettyContentBound(pretty, i);
}

// Line `i` without its indent: tokens as the printer writes them, up to
// where the printer breaks the line (after an opening character or a
// comma, before a closing character).
export function prettyJsonContent(pretty: PrettyJson, i: number): string {
  const { text } = pretty;
  let p = pretty.starts[i]!;
  let line = '';
  let c = text.charCodeAt(p);
  if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
    line += text[p];
    p = skipWhite(text, p + 1);
    return text.charCodeAt(p) === COMMA ? line + ',' : line;
  }
  for (;;) {
    c = text.charCodeAt(p);
    let end: number;
    if (c === OPEN_BRACE || c === OPEN_BRACKET) {
      const after = skipWhite(text, p + 1);
      const close = c === OPEN_BRACE ? CLOSE_BRACE : CLOSE_BRACKET;
      // An open container ends the line; an empty one stays on it.
      if (text.charCodeAt(after) !== close) return line + text[p];
      line += c === OPEN_BRACE ? '{}' : '[]';
      end = after + 1;
    } else {
      end = c === QUOTE ? scanString(text, p) : scanNumber(text, p);
      if (end < 0) end = scanWord(text, p);
      const next = skipWhite(text, end);
      if (c === QUOTE && text.charCodeAt(next) === COLON) {
        line += text.slice(p, end) + ': ';
        p = skipWhite(text, next + 1);
        continue;
      }
      line += text.slice(p, end);
    }
    p = skipWhite(text, end);
    return text.charCodeAt(p) === COMMA ? line + ',' : line;
  }
}

// Line `i` as the printer writes it: its indent, then its tokens.
export function prettyJsonLine(pretty: PrettyJson, i: number): string {
  return ' '.repeat(pretty.depths[i]! * pretty.width) + prettyJsonContent(pretty, i);
}

export type HighlightKind = 'plain' | 'key' | 'string' | 'number' | 'literal' | 'punct';

export interface HighlightToken {
  kind: HighlightKind;
  text: string;
}

// Non-plain tokens as parallel arrays of kind, start and end; everything
// between them is plain. The code view reads this form, so that a
// response of millions of tokens costs three typed arrays, not objects.
export interface HighlightRanges {
  count: number;
  kinds: Uint8Array;
  starts: Uint32Array;
  ends: Uint32Array;
}

export const RANGE_KINDS: readonly HighlightKind[] = ['plain', 'key', 'string', 'number', 'literal', 'punct'];
const KEY = 1;
const STRING = 2;
const NUMBER = 3;
const LITERAL = 4;
const PUNCT = 5;

const isPunct = (c: number) =>
  c === OPEN_BRACE || c === CLOSE_BRACE || c === OPEN_BRACKET || c === CLOSE_BRACKET || c === COMMA || c === COLON;

function grown(ranges: HighlightRanges): HighlightRanges {
  const capacity = ranges.kinds.length * 2;
  const kinds = new Uint8Array(capacity);
  kinds.set(ranges.kinds);
  const starts = new Uint32Array(capacity);
  starts.set(ranges.starts);
  const ends = new Uint32Array(capacity);
  ends.set(ranges.ends);
  return { count: ranges.count, kinds, starts, ends };
}

// `part`: the text is a line of a larger JSON text that does start with a
// container, so its own start is not checked.
export function highlightRanges(text: string, part = false): HighlightRanges {
  const n = text.length;
  const capacity = Math.max(16, n >> 3);
  let r: HighlightRanges = { count: 0, kinds: new Uint8Array(capacity), starts: new Uint32Array(capacity), ends: new Uint32Array(capacity) };
  const first = text.charCodeAt(skipWhite(text, 0));
  if (!part && first !== OPEN_BRACE && first !== OPEN_BRACKET) return r;
  let p = 0;
  while (p < n) {
    const c = text.charCodeAt(p);
    if (isWhite(c)) {
      p = skipWhite(text, p);
      continue;
    }
    let kind: number;
    let end: number;
    if (c === QUOTE && (end = scanString(text, p)) >= 0) kind = text.charCodeAt(skipWhite(text, end)) === COLON ? KEY : STRING;
    else if ((end = scanNumber(text, p)) >= 0) kind = NUMBER;
    else if ((end = scanWord(text, p)) >= 0) kind = LITERAL;
    else if (isPunct(c)) {
      kind = PUNCT;
      end = p + 1;
    } else {
      // Nothing matches: the rest is plain.
      break;
    }
    if (r.count === r.kinds.length) r = grown(r);
    r.kinds[r.count] = kind;
    r.starts[r.count] = p;
    r.ends[r.count] = end;
    ++r.count;
    p = end;
  }
  return r;
}

// The tokens in order, plain runs included; none for empty text.
export function highlightJson(text: string): HighlightToken[] {
  const first = text.charCodeAt(skipWhite(text, 0));
  if (first !== OPEN_BRACE && first !== OPEN_BRACKET) return text === '' ? [] : [{ kind: 'plain', text }];
  const ranges = highlightRanges(text);
  const tokens: HighlightToken[] = [];
  let at = 0;
  for (let i = 0; i < ranges.count; ++i) {
    const start = ranges.starts[i]!;
    const end = ranges.ends[i]!;
    // Between tokens only white space (or the unmatched rest) remains.
    if (start > at) tokens.push({ kind: 'plain', text: text.slice(at, start) });
    tokens.push({ kind: RANGE_KINDS[ranges.kinds[i]!]!, text: text.slice(start, end) });
    at = end;
  }
  // A white-space run, then the rest that nothing matched.
  const white = skipWhite(text, at);
  if (white > at) tokens.push({ kind: 'plain', text: text.slice(at, white) });
  if (white < text.length) tokens.push({ kind: 'plain', text: text.slice(white) });
  return tokens;
}
