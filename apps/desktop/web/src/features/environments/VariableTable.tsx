// The variables of a document beside this machine's current values of
// them. Secret rows are masked until revealed. A file or a server may hand
// any number of them: a windowed table.

import { useRef, useState } from 'react';
import { newUuidV7 } from '../../model';
import type { LocalValues, Variable } from '../../model';
import { TextInput, useFocusWhenDrawn, WindowedTable } from '../../toolkit';
import { currentValueOf, setCurrentValue, withoutEntry } from './currentValues';

export interface VariableTableProps {
  // Singular, such as "Variable" or "Global".
  label: string;
  variables: Variable[];
  onChange: (variables: Variable[]) => void;
  currentValues?: LocalValues;
  onCurrentValuesChange?: (values: LocalValues) => void;
  readOnly?: boolean;
  newId?: () => string;
}

export function VariableTable({
  label,
  variables,
  onChange,
  currentValues,
  onCurrentValuesChange,
  readOnly = false,
  newId = () => newUuidV7(),
}: VariableTableProps) {
  const lower = label.toLowerCase();
  const box = useRef<HTMLDivElement>(null);
  const focusWhenDrawn = useFocusWhenDrawn(box);
  const add = () => {
    focusWhenDrawn(`input[aria-label="${label} ${variables.length + 1} key"]`);
    onChange([...variables, { key: '', value: '', enabled: true, secret: false }]);
  };
  // Reveal marks by row position; they move with the rows.
  const [revealed, setRevealed] = useState<boolean[]>([]);
  const reveal = (index: number, on: boolean) =>
    setRevealed((marks) => {
      const next = [...marks];
      next[index] = on;
      return next;
    });
  const edit = (index: number, change: Partial<Variable>) => onChange(variables.map((v, i) => (i === index ? { ...v, ...change } : v)));
  // Keys typed into a row before its removal go into that row first (the
  // press waits for them): typed after it, they would bring it back.
  const remove = (index: number) => {
    const row = variables[index]!;
    setRevealed((marks) => marks.filter((_, i) => i !== index));
    onChange(variables.filter((_, i) => i !== index));
    if (row.id !== undefined && currentValues && onCurrentValuesChange) {
      const values = withoutEntry(currentValues, row.id);
      if (values !== currentValues) onCurrentValuesChange(values);
    }
  };
  const setCurrent = (index: number, text: string) => {
    if (!currentValues || !onCurrentValuesChange) return;
    if (readOnly) {
      // The document cannot change here: no row gets an id.
      const row = variables[index]!;
      onCurrentValuesChange(setCurrentValue([row], currentValues, 0, text, newId).values);
      return;
    }
    const change = setCurrentValue(variables, currentValues, index, text, newId);
    if (change.variables) onChange(change.variables);
    onCurrentValuesChange(change.values);
  };

  return (
    <div ref={box} className="variable-table">
      <WindowedTable
        label={`${label}s`}
        columns={currentValues ? 6 : 5}
        count={variables.length}
        head={
          <>
            <th>On</th>
            <th>Key</th>
            <th>Initial value</th>
            {currentValues && <th>Current value</th>}
            <th>Secret</th>
            <th />
          </>
        }
        renderRow={(index) => {
          const variable = variables[index]!;
          const n = index + 1;
          const masked = variable.secret && !revealed[index];
          const type = masked ? 'password' : 'text';
          return (
            <>
              <td>
                <input
                  type="checkbox"
                  aria-label={`${label} ${n} enabled`}
                  checked={variable.enabled}
                  disabled={readOnly}
                  onChange={(e) => edit(index, { enabled: e.target.checked })}
                />
              </td>
              <td>
                <TextInput aria-label={`${label} ${n} key`} value={variable.key} readOnly={readOnly} onText={(key) => edit(index, { key })} />
              </td>
              <td>
                <TextInput type={type} aria-label={`${label} ${n} initial value`} value={variable.value} readOnly={readOnly} onText={(value) => edit(index, { value })} />
              </td>
              {currentValues && (
                <td>
                  <TextInput
                    type={type}
                    aria-label={`${label} ${n} current value`}
                    value={currentValueOf(variable, currentValues)}
                    placeholder={masked ? undefined : variable.value}
                    onText={(text) => setCurrent(index, text)}
                  />
                </td>
              )}
              <td>
                <input
                  type="checkbox"
                  aria-label={`${label} ${n} secret`}
                  checked={variable.secret}
                  disabled={readOnly}
                  onChange={(e) => {
                    reveal(index, false);
                    edit(index, { secret: e.target.checked });
                  }}
                />
                {variable.secret && (
                  <button type="button" aria-label={`Reveal ${label} ${n}`} onClick={() => reveal(index, masked)}>
                    {masked ? 'Show' : 'Hide'}
                  </button>
                )}
              </td>
              <td>
                <button type="button" aria-label={`Remove ${lower} ${n}`} disabled={readOnly} onClick={() => remove(index)}>
                  ×
                </button>
              </td>
            </>
          );
        }}
      />
      <button type="button" className="link-button" disabled={readOnly} onClick={add}>
        Add {lower}
      </button>
    </div>
  );
}
