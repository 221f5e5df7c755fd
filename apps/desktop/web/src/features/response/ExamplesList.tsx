// The saved examples of a request: status, name, when, and the body of the
// one opened.

import { useState } from 'react';
import type { Example } from '../../model';
import { ConfirmButton } from '../../toolkit';
import { statusClass } from './derive';

export interface ExamplesListProps {
  examples: Example[];
  onDelete?: (exampleId: string) => void;
  readOnly?: boolean;
}

const when = (savedAt: string) => {
  const date = new Date(savedAt);
  return Number.isNaN(date.getTime()) ? savedAt : date.toLocaleString();
};

export function ExamplesList({ examples, onDelete, readOnly = false }: ExamplesListProps) {
  const [openId, setOpenId] = useState<string | null>(null);
  return (
    <section aria-label="Examples">
      <h3>Examples</h3>
      {examples.length === 0 ? (
        <p className="examples-empty">No examples yet. Send the request and use “Save as example”.</p>
      ) : (
        <ul className="examples">
          {examples.map((example) => {
            const open = openId === example.id;
            return (
              <li key={example.id}>
                <span className="example-status" data-status-class={statusClass(example.status)}>
                  {example.status}
                </span>
                <button type="button" className="example-name" aria-expanded={open} onClick={() => setOpenId(open ? null : example.id)}>
                  {example.name}
                </button>
                <time className="example-date" dateTime={example.savedAt}>
                  {when(example.savedAt)}
                </time>
                {!readOnly && onDelete && (
                  <ConfirmButton label={`Delete example ${example.name}`} confirmLabel={`Confirm delete of example ${example.name}`} onConfirm={() => onDelete(example.id)} />
                )}
                {open && <pre className="example-body">{example.body}</pre>}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
