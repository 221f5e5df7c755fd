// The URL's "{{name}}" references, and which names a request can resolve.

import type { LocalValues, Variable } from '../../model';
import type { LineMark, MarksOf } from '../editing';

export type UrlPiece = { kind: 'text'; text: string } | { kind: 'variable'; text: string; name: string };

// Where the piece of the URL that starts at `at` ends, and whether it is a
// reference: from a "{{" to the first "}}" after it (searched from two
// characters past the "{{"); else a text up to the next such "{{", or to
// the end when there is none or nothing closes it.
function pieceAt(url: string, at: number): { end: number; reference: boolean } {
  const open = url.indexOf('{{', at);
  const close = open < 0 ? -1 : url.indexOf('}}', open + 2);
  if (open < 0 || close < 0) return { end: url.length, reference: false };
  return open > at ? { end: open, reference: false } : { end: close + 2, reference: true };
}

// The pieces of the URL that reach into its characters from `from` up to
// `to`, a reference whole and a text cut to them, with where the first of
// them begins and the last ends, and `settled`: where the last reference
// ending at or before `from` ends (0 for none). Where a reference ends,
// the pieces before it follow from the text before it alone (a text
// piece's end, a "{{", is one only when a "}}" closes it later), so a URL
// that begins with the same text has a piece start there too: `start` is
// 0, or such a place at or before `from`, and the URL is read from there.
export interface UrlSpan {
  from: number;
  pieces: UrlPiece[];
  to: number;
  settled: number;
}

export function splitUrlWithin(url: string, from: number, to: number, start = 0): UrlSpan {
  const pieces: UrlPiece[] = [];
  let first = Math.min(from, url.length);
  let last = first;
  let settled = start;
  for (let at = start; at < url.length && at < to; ) {
    const { end, reference } = pieceAt(url, at);
    if (end > from) {
      const [begin, stop] = reference ? [at, end] : [Math.max(at, from), Math.min(end, to)];
      if (pieces.length === 0) first = begin;
      const text = url.slice(begin, stop);
      pieces.push(reference ? { kind: 'variable', text, name: url.slice(at + 2, end - 2).trim() } : { kind: 'text', text });
      last = stop;
    } else if (reference) settled = end;
    at = end;
  }
  return { from: first, pieces, to: last, settled };
}

export const splitUrl = (url: string): UrlPiece[] => splitUrlWithin(url, 0, url.length).pieces;

// The references of a URL as a line editor marks them, each known or
// missing as `defined` has its name. The URL is read from the last
// settled place (see splitUrlWithin) of the URL marked before when the
// URL begins with the same text: a key typed at the end of a URL of
// 20,000 references has the part around the view read, not all of it.
const KNOWN: LineMark['attributes'] = { 'data-state': 'ok' };
const MISSING: LineMark['attributes'] = { 'data-state': 'missing' };

export function urlMarks(defined: Set<string>): MarksOf {
  let settled = { before: '', at: 0 };
  return (url, from, to) => {
    const start = settled.at <= from && url.startsWith(settled.before) ? settled.at : 0;
    const span = splitUrlWithin(url, from, to, start);
    if (span.settled !== settled.at) settled = { before: url.slice(0, span.settled), at: span.settled };
    const marks: LineMark[] = [];
    let at = span.from;
    for (const piece of span.pieces) {
      if (piece.kind === 'variable') marks.push({ from: at, to: at + piece.text.length, attributes: defined.has(piece.name) ? KNOWN : MISSING });
      at += piece.text.length;
    }
    return marks;
  };
}

export const DYNAMIC_NAMES: readonly string[] = ['$guid', '$timestamp', '$isoTimestamp', '$randomInt'];

export interface VariableLevel {
  variables: Variable[];
  values: LocalValues;
}

// Per level: the keys of enabled variables, and the keys of current values
// that no variable of the level declares (by key or id).
export function definedNames(levels: VariableLevel[]): Set<string> {
  const names = new Set<string>(DYNAMIC_NAMES);
  for (const { variables, values } of levels) {
    const declared = new Set<string>();
    for (const v of variables) {
      if (v.enabled) names.add(v.key);
      declared.add(v.key);
      if (v.id !== undefined) declared.add(v.id);
    }
    for (const key of Object.keys(values)) if (!declared.has(key)) names.add(key);
  }
  return names;
}
