// The variables of a document beside this machine's current values of
// them. Secret rows are masked until revealed.

import { useRef, useState } from 'react';
import { newUuidV7 } from '../../model';
import type { LocalValues, Variable } from '../../model';
import { useFocusWhenDrawn } from '../../toolkit';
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
      <table aria-label={`${label}s`}>
        <thead>
          <tr>
            <th>On</th>
            <th>Key</th>
            <th>Initial value</th>
            {currentValues && <th>Current value</th>}
            <th>Secret</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {variables.map((variable, index) => {
            const n = index + 1;
            const masked = variable.secret && !revealed[index];
            const type = masked ? 'password' : 'text';
            return (
              <tr key={index}>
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
                  <input aria-label={`${label} ${n} key`} value={variable.key} readOnly={readOnly} onChange={(e) => edit(index, { key: e.target.value })} />
                </td>
                <td>
                  <input
                    type={type}
                    aria-label={`${label} ${n} initial value`}
                    value={variable.value}
                    readOnly={readOnly}
                    onChange={(e) => edit(index, { value: e.target.value })}
                  />
                </td>
                {currentValues && (
                  <td>
                    <input
                      type={type}
                      aria-label={`${label} ${n} current value`}
                      value={currentValueOf(variable, currentValues)}
                      placeholder={masked ? undefined : variable.value}
                      onChange={(e) => setCurrent(index, e.target.value)}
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
              </tr>
            );
          })}
        </tbody>
      </table>
      <button type="button" className="link-button" disabled={readOnly} onClick={add}>
        Add {lower}
      </button>
    </div>
  );
}
