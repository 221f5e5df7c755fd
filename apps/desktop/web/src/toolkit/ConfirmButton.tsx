// A two-step danger button: the first press asks, "Confirm" acts.

import { useState } from 'react';
import type { ReactNode } from 'react';

export interface ConfirmButtonProps {
  label: string;
  confirmLabel: string;
  onConfirm: () => void;
  children?: ReactNode;
  disabled?: boolean;
}

export function ConfirmButton({ label, confirmLabel, onConfirm, children, disabled = false }: ConfirmButtonProps) {
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <button type="button" className="danger-button" aria-label={label} disabled={disabled} onClick={() => setAsking(true)}>
        {children ?? 'Delete'}
      </button>
    );
  }
  return (
    <>
      <button
        type="button"
        className="danger-button"
        aria-label={confirmLabel}
        disabled={disabled}
        onClick={() => {
          setAsking(false);
          onConfirm();
        }}
      >
        Confirm
      </button>
      <button type="button" onClick={() => setAsking(false)}>
        Cancel
      </button>
    </>
  );
}
