// The Params rows live in the URL itself: read from its query on every
// showing, written back into it on every edit. Nothing is percent-decoded
// or encoded: rows are the URL's text as typed.

import type { KeyValue } from '../../model';

export function readParams(url: string): KeyValue[] {
  const question = url.indexOf('?');
  const hash = url.indexOf('#');
  if (question < 0 || (hash >= 0 && hash < question)) return [];
  const end = url.indexOf('#', question);
  const query = url.slice(question + 1, end < 0 ? url.length : end);
  return query.split('&').map((piece) => {
    const eq = piece.indexOf('=');
    return {
      key: eq < 0 ? piece : piece.slice(0, eq),
      value: eq < 0 ? '' : piece.slice(eq + 1),
      enabled: true,
      description: '',
    };
  });
}

export function writeParams(url: string, rows: KeyValue[]): string {
  const hash = url.indexOf('#');
  const fragment = hash < 0 ? '' : url.slice(hash);
  const beforeFragment = hash < 0 ? url : url.slice(0, hash);
  const question = beforeFragment.indexOf('?');
  const base = question < 0 ? beforeFragment : beforeFragment.slice(0, question);
  if (rows.length === 0) return base + fragment;
  return `${base}?${rows.map((r) => (r.value === '' ? r.key : `${r.key}=${r.value}`)).join('&')}${fragment}`;
}
