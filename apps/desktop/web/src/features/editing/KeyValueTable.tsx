// Rows of key and value (headers, params, form fields), edited in place.
// Rows are known by their position; every edit answers a whole new list in
// which the edited row keeps all the fields the table does not show.

import { useRef } from 'react';
import type { FormFieldKind, KeyValue } from '../../model';
import { useFocusWhenDrawn } from '../../toolkit';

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
  const choose = async (index: number) => {
    const path = await chooseFile?.();
    if (path !== null && path !== undefined) edit(index, { src: path });
  };

  return (
    <div ref={box} className="kv-table">
      <table aria-label={`${label}s`}>
        <thead>
          <tr>
            {showEnabled && <th>On</th>}
            <th>Key</th>
            {chooseFile && <th>Type</th>}
            <th>Value</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => {
            const n = index + 1;
            const fileRow = chooseFile !== undefined && row.type === 'file';
            const src = row.src ?? '';
            return (
              <tr key={index}>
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
                  <input aria-label={`${label} ${n} key`} value={row.key} readOnly={readOnly} onChange={(e) => edit(index, { key: e.target.value })} />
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
                      {src === '' ? <span>No file</span> : <span title={src}>{baseName(src)}</span>}
                      <button type="button" aria-label={`Choose file for ${lower} ${n}`} disabled={readOnly} onClick={() => void choose(index)}>
                        Choose…
                      </button>
                    </div>
                  ) : (
                    <input
                      aria-label={`${label} ${n} value`}
                      value={row.value}
                      readOnly={readOnly}
                      onChange={(e) => edit(index, { value: e.target.value })}
                    />
                  )}
                </td>
                <td>
                  <button type="button" aria-label={`Remove ${lower} ${n}`} disabled={readOnly} onClick={() => onChange(rows.filter((_, i) => i !== index))}>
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
