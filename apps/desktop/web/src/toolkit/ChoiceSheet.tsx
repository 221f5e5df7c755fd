// A sheet that picks one of more choices than a native menu lists (see
// MENU_CHOICES_MOST): one select of them, windowed when they are many,
// and the action's button. The first choice is chosen at the start.

import { useState } from 'react';
import type { FormEvent } from 'react';
import { ListSelect } from './ListSelect';
import type { ListOption } from './ListSelect';
import { Sheet } from './Sheet';

export interface ChoiceSheetProps {
  title: string;
  // The select's caption and accessible label.
  label: string;
  options: readonly ListOption[];
  submitLabel: string;
  // With the chosen value; the sheet closes first.
  onSubmit: (value: string) => void;
  onClose: () => void;
}

export function ChoiceSheet({ title, label, options, submitLabel, onSubmit, onClose }: ChoiceSheetProps) {
  const [choice, setChoice] = useState<string | null>(null);
  // The user's choice while it is still offered, else the first.
  const chosen = choice !== null && options.some((o) => o.value === choice) ? choice : options[0]?.value;
  return (
    <Sheet label={title} onClose={onClose}>
      <form
        onSubmit={(event: FormEvent) => {
          event.preventDefault();
          if (chosen === undefined) return;
          onClose();
          onSubmit(chosen);
        }}
      >
        <h2>{title}</h2>
        <label className="field">
          <span>{label}</span>
          <ListSelect label={label} value={chosen ?? ''} options={options} onChoose={setChoice} />
        </label>
        <div className="sheet-actions">
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={chosen === undefined}>
            {submitLabel}
          </button>
        </div>
      </form>
    </Sheet>
  );
}
