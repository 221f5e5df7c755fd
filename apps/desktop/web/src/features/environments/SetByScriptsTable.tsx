// Current values that scripts set for keys the document does not declare:
// declared into the document or removed from this machine.

import { useState } from 'react';
import type { LocalValues, Variable } from '../../model';
import { undeclaredKeys } from './currentValues';

export interface SetByScriptsTableProps {
  variables: Variable[];
  currentValues: LocalValues;
  onRemove: (key: string) => void;
  onDeclare: (key: string, secret: boolean) => void;
}

function Row({ name, value, onRemove, onDeclare }: { name: string; value: string; onRemove: () => void; onDeclare: (secret: boolean) => void }) {
  const [revealed, setRevealed] = useState(false);
  const [secret, setSecret] = useState(false);
  return (
    <tr>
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
    </tr>
  );
}

export function SetByScriptsTable({ variables, currentValues, onRemove, onDeclare }: SetByScriptsTableProps) {
  const keys = undeclaredKeys(variables, currentValues);
  if (keys.length === 0) return null;
  return (
    <section className="orphan-values" aria-label="Set by scripts">
      <h3>Set by scripts</h3>
      <p className="hint">Current values that scripts set for keys this document does not declare. They stay on this machine.</p>
      <table aria-label="Values set by scripts">
        <thead>
          <tr>
            <th>Key</th>
            <th>Current value</th>
            <th>Secret</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {keys.map((key) => (
            <Row key={key} name={key} value={currentValues[key]!} onRemove={() => onRemove(key)} onDeclare={(secret) => onDeclare(key, secret)} />
          ))}
        </tbody>
      </table>
    </section>
  );
}
