// A sheet with one name field: new project, rename, new workspace.

import { useState } from 'react';
import type { FormEvent } from 'react';
import { errorMessage } from '../platform';
import { Sheet } from './Sheet';
import { TextInput } from './TextInput';

export interface NameSheetProps {
  title: string;
  fieldLabel: string;
  fallbackError: string;
  submitLabel: string;
  initialName?: string;
  // True closes the sheet; false keeps it open with the store's error.
  onSubmit: (name: string) => Promise<boolean>;
  // The error of the store the action went through, read after a false.
  currentError?: () => string | null;
  onClose: () => void;
}

export function NameSheet(props: NameSheetProps) {
  const { title, fieldLabel, fallbackError, submitLabel, onSubmit, currentError, onClose } = props;
  const [name, setName] = useState(props.initialName ?? '');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const trimmed = name.trim();

  const submit = async () => {
    if (trimmed === '' || busy) return;
    setBusy(true);
    setError(null);
    try {
      if (await onSubmit(trimmed)) {
        onClose();
        return;
      }
      setError(currentError?.() || fallbackError);
    } catch (failure) {
      setError(errorMessage(failure));
    }
    setBusy(false);
  };

  return (
    <Sheet label={title} onClose={onClose}>
      <form
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          void submit();
        }}
      >
        <h2>{title}</h2>
        <label className="field">
          Name
          <TextInput aria-label={fieldLabel} value={name} onText={setName} />
        </label>
        {error && <p role="alert">{error}</p>}
        <div className="sheet-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={trimmed === '' || busy}>
            {submitLabel}
          </button>
        </div>
      </form>
    </Sheet>
  );
}
