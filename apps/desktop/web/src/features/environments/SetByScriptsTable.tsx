// Current values that scripts set for keys the document does not declare:
// declared into the document or removed from this machine. A script may
// set any number of them: a windowed table.

import { useState } from 'react';
import type { LocalValues, Variable } from '../../model';
import { WindowedTable } from '../../toolkit';
import { undeclaredKeys } from './currentValues';

export interface SetByScriptsTableProps {
  variables: Variable[];
  currentValues: LocalValues;
  onRemove: (key: string) => void;
  onDeclare: (key: string, secret: boolean) => void;
}

// The cells of one key's row; a row drawn again for another key (the rows
// are drawn by their place) starts afresh, as its owner keys it by its key.
function Row({ name, value, onRemove, onDeclare }: { name: string; value: string; onRemove: () => void; onDeclare: (secret: boolean) => void }) {
  const [revealed, setRevealed] = useState(false);
  const [secret, setSecret] = useState(false);
  return (
    <>
      <td>{name}</td>
      <td>
        <input type={revealed ? 'text' : 'password'} aria-label={`${name} current value`} value={value} readOnly />
        <button type="button" aria-label={`Reveal ${name}`} onClick={() => setRevealed(!revealed)}>
          {revealed ? 'Hide' : 'Show'}
        </button>
      </td>
      <td>
        <input type="checkbox" aria-label={`${name} secret`} checked={secret} onChange={(e) => setSecret(e.target.checked)} />
      </td>
      <td>
        <button type="button" aria-label={`Declare ${name}`} onClick={() => onDeclare(secret)}>
          Declare
        </button>
        <button type="button" aria-label={`Remove ${name}`} onClick={onRemove}>
          Remove
        </button>
      </td>
    </>
  );
}

export function SetByScriptsTable({ variables, currentValues, onRemove, onDeclare }: SetByScriptsTableProps) {
  const keys = undeclaredKeys(variables, currentValues);
  if (keys.length === 0) return null;
  return (
    <section className="orphan-values" aria-label="Set by scripts">
      <h3>Set by scripts</h3>
      <p className="hint">Current values that scripts set for keys this document does not declare. They stay on this machine.</p>
      <WindowedTable
        label="Values set by scripts"
        columns={4}
        count={keys.length}
        head={
          <>
            <th>Key</th>
            <th>Current value</th>
            <th>Secret</th>
            <th />
          </>
        }
        renderRow={(i) => {
          const key = keys[i]!;
          return <Row key={key} name={key} value={currentValues[key]!} onRemove={() => onRemove(key)} onDeclare={(secret) => onDeclare(key, secret)} />;
        }}
      />
    </section>
  );
}
