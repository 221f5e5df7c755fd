// Rows of key and value (headers, params, form fields), edited in place.
// Rows are known by their position; every edit answers a whole new list in
// which the edited row keeps all the fields the table does not show. An
// imported request may hold any number of them: a windowed table.

import { useRef } from 'react';
import type { FormFieldKind, KeyValue } from '../../model';
import { TextInput, tooltip, useFocusWhenDrawn, WindowedTable } from '../../toolkit';

export interface KeyValueTableProps {
  // Singular, such as "Header": the table is named "Headers".
  label: string;
  rows: KeyValue[];
  onChange: (rows: KeyValue[]) => void;
  showEnabled?: boolean;
  readOnly?: boolean;
  // Asks for one file; its path, or null when cancelled.
  chooseFile?: () => Promise<string | null>;
}

// The text after the last "/" or "\".
export const baseName = (path: string): string => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

export const emptyRow = (): KeyValue => ({ key: '', value: '', enabled: true, description: '' });

export function KeyValueTable({ label, rows, onChange, showEnabled = true, readOnly = false, chooseFile }: KeyValueTableProps) {
  const lower = label.toLowerCase();
  const box = useRef<HTMLDivElement>(null);
  const focusWhenDrawn = useFocusWhenDrawn(box);
  const add = () => {
    focusWhenDrawn(`input[aria-label="${label} ${rows.length + 1} key"]`);
    onChange([...rows, emptyRow()]);
  };
  const edit = (index: number, change: Partial<KeyValue>) => onChange(rows.map((row, i) => (i === index ? { ...row, ...change } : row)));
  // Keys typed into a row before its removal go into that row first (the
  // press waits for them): typed after it, they would bring it back.
  const remove = (index: number) => onChange(rows.filter((_, i) => i !== index));
  const choose = async (index: number) => {
    const path = await chooseFile?.();
    if (path !== null && path !== undefined) edit(index, { src: path });
  };

  return (
    <div ref={box} className="kv-table">
      <WindowedTable
        label={`${label}s`}
        columns={(showEnabled ? 1 : 0) + (chooseFile ? 1 : 0) + 3}
        count={rows.length}
        head={
          <>
            {showEnabled && <th>On</th>}
            <th>Key</th>
            {chooseFile && <th>Type</th>}
            <th>Value</th>
            <th />
          </>
        }
        renderRow={(index) => {
          const row = rows[index]!;
          const n = index + 1;
          const fileRow = chooseFile !== undefined && row.type === 'file';
          const src = row.src ?? '';
          return (
            <>
              {showEnabled && (
                <td>
                  <input
                    type="checkbox"
                    aria-label={`${label} ${n} enabled`}
                    checked={row.enabled}
                    disabled={readOnly}
                    onChange={(e) => edit(index, { enabled: e.target.checked })}
                  />
                </td>
              )}
              <td>
                <TextInput aria-label={`${label} ${n} key`} value={row.key} readOnly={readOnly} onText={(key) => edit(index, { key })} />
              </td>
              {chooseFile && (
                <td>
                  <select
                    aria-label={`${label} ${n} type`}
                    value={row.type ?? 'text'}
                    disabled={readOnly}
                    onChange={(e) => edit(index, { type: e.target.value as FormFieldKind })}
                  >
                    <option value="text">Text</option>
                    <option value="file">File</option>
                  </select>
                </td>
              )}
              <td>
                {fileRow ? (
                  <div className="kv-file">
                    {src === '' ? <span>No file</span> : <span title={tooltip(src)}>{baseName(src)}</span>}
                    <button type="button" aria-label={`Choose file for ${lower} ${n}`} disabled={readOnly} onClick={() => void choose(index)}>
                      Choose…
                    </button>
                  </div>
                ) : (
                  <TextInput aria-label={`${label} ${n} value`} value={row.value} readOnly={readOnly} onText={(value) => edit(index, { value })} />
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
