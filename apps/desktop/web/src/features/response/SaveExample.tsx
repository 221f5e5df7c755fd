// Saving the shown response as an example of its request.

import { useEffect, useRef, useState } from 'react';
import type { FormEvent } from 'react';
import { saveExample } from '../../commands';
import { errorMessage, MESSAGE_SHOWN } from '../../platform';
import { clipped, TextInput } from '../../toolkit';
import type { RequestRun } from '../../model';

export interface SaveExampleProps {
  projectId: string;
  requestId: string;
  run: RequestRun;
  onSaved: () => void;
}

export function SaveExample({ projectId, requestId, run, onSaved }: SaveExampleProps) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [masked, setMasked] = useState<string[]>([]);
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (open) input.current?.focus();
  }, [open]);

  if (!open) {
    return (
      <>
        <button
          type="button"
          onClick={() => {
            setName(`${run.response?.status ?? ''} ${run.response?.statusText ?? ''}`.trim());
            setError(null);
            setOpen(true);
          }}
        >
          Save as example
        </button>
        {masked.length > 0 && <span className="md-muted">Masked before saving: {clipped(masked.join(', '), MESSAGE_SHOWN)}</span>}
      </>
    );
  }

  const submit = (event: FormEvent) => {
    event.preventDefault();
    setSaving(true);
    setError(null);
    saveExample(projectId, requestId, name.trim(), run).then(
      (saved) => {
        setSaving(false);
        setOpen(false);
        setMasked(saved.maskedPaths);
        onSaved();
      },
      (failure: unknown) => {
        setSaving(false);
        setError(errorMessage(failure));
      },
    );
  };
  return (
    <form className="save-example-form" aria-label="Save as example" onSubmit={submit}>
      <label>
        {'Example name '}
        <TextInput ref={input} value={name} onText={setName} />
      </label>
      <button type="submit" disabled={saving}>
        {saving ? 'Saving…' : 'Save'}
      </button>
      <button type="button" disabled={saving} onClick={() => setOpen(false)}>
        Cancel
      </button>
      {error !== null && <p role="alert">{error}</p>}
    </form>
  );
}
