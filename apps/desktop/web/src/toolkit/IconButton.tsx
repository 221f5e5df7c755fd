// A button that shows only an icon: its label is both what assistive
// technology reads and the tooltip.

import type { MouseEvent, ReactNode } from 'react';
import { tooltip } from './tooltip';

export interface IconButtonProps {
  label: string;
  onClick: (event: MouseEvent<HTMLButtonElement>) => void;
  disabled?: boolean;
  children: ReactNode;
}

export function IconButton({ label, onClick, disabled, children }: IconButtonProps) {
  return (
    <button type="button" className="icon-button" aria-label={label} title={tooltip(label)} disabled={disabled} onClick={onClick}>
      {children}
    </button>
  );
}
