// Current values: this machine's own values of a document's variables,
// stored apart from the document under each variable's id (or its key when
// it has none), never empty.

import type { LocalValues, Variable } from '../../model';

// Keys are the user's own texts ("constructor", "__proto__"): only own
// members count, and writes define members rather than assign them.
export const hasValue = (values: LocalValues, key: string): boolean => Object.prototype.hasOwnProperty.call(values, key);
const valueAt = (values: LocalValues, key: string): string | undefined => (hasValue(values, key) ? values[key] : undefined);
export function putValue(values: LocalValues, key: string, value: string): void {
  Object.defineProperty(values, key, { value, enumerable: true, writable: true, configurable: true });
}

// Current values are a map: the order of its keys says nothing.
export function sameValues(a: LocalValues, b: LocalValues): boolean {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => hasValue(b, k) && a[k] === b[k]);
}

// Current values as edited, against those loaded or last saved.
export const valuesEdited = (draft: { values: LocalValues; valuesBase: LocalValues }): boolean => !sameValues(draft.values, draft.valuesBase);

// The current value a row shows: under its id, else under its key.
export function currentValueOf(variable: Variable, values: LocalValues): string {
  if (variable.id !== undefined && hasValue(values, variable.id)) return values[variable.id]!;
  return valueAt(values, variable.key) ?? '';
}

export interface CurrentValueChange {
  // Set when rows had to get ids: the document changed too.
  variables?: Variable[];
  values: LocalValues;
}

// Sets (or, with empty text, clears) the current value of row `index`. A
// key that more than one row shares, or a row with an id, keys its values
// by id: rows of that key without one get a new id, and a value stored
// under the key moves to each of their ids that holds none yet.
export function setCurrentValue(variables: Variable[], values: LocalValues, index: number, text: string, newId: () => string): CurrentValueChange {
  const row = variables[index];
  if (!row) return { values };
  const next: LocalValues = { ...values };
  const key = row.key;
  let changed: Variable[] | undefined;
  let entry = row.id ?? key;
  const shared = variables.some((v, i) => i !== index && v.key === key);
  if (shared || row.id !== undefined) {
    let added = false;
    const withIds = variables.map((v) => {
      if (v.key !== key || v.id !== undefined) return v;
      added = true;
      return { id: newId(), ...v };
    });
    const byKey = valueAt(next, key);
    for (const v of withIds) {
      if (v.key === key && v.id !== undefined && !hasValue(next, v.id) && byKey !== undefined) putValue(next, v.id, byKey);
    }
    delete next[key];
    if (added) changed = withIds;
    entry = withIds[index]!.id!;
  }
  if (text === '') delete next[entry];
  else putValue(next, entry, text);
  return changed ? { variables: changed, values: next } : { values: next };
}

// Keys of current values that no variable declares, by key or by id, in
// code-unit order: values scripts set for names the document lacks.
export function undeclaredKeys(variables: Variable[], values: LocalValues): string[] {
  const declared = new Set<string>();
  for (const v of variables) {
    declared.add(v.key);
    if (v.id !== undefined) declared.add(v.id);
  }
  return Object.keys(values)
    .filter((k) => !declared.has(k))
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function withoutEntry(values: LocalValues, key: string): LocalValues {
  if (!hasValue(values, key)) return values;
  const rest = { ...values };
  delete rest[key];
  return rest;
}
