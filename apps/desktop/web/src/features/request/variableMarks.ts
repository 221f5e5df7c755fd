// The URL's "{{name}}" references, and which names a request can resolve.

import type { LocalValues, Variable } from '../../model';

export type UrlPiece = { kind: 'text'; text: string } | { kind: 'variable'; text: string; name: string };

export function splitUrl(url: string): UrlPiece[] {
  const pieces: UrlPiece[] = [];
  let at = 0;
  for (;;) {
    const open = url.indexOf('{{', at);
    const close = open < 0 ? -1 : url.indexOf('}}', open + 2);
    if (open < 0 || close < 0) {
      if (at < url.length) pieces.push({ kind: 'text', text: url.slice(at) });
      return pieces;
    }
    if (open > at) pieces.push({ kind: 'text', text: url.slice(at, open) });
    pieces.push({ kind: 'variable', text: url.slice(open, close + 2), name: url.slice(open + 2, close).trim() });
    at = close + 2;
  }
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
