// The shell's native message, confirmation and open-file dialogs.

import { shellPort } from '../platform';

export type DialogKind = 'info' | 'warning';

export function showMessage(text: string, title: string, kind: DialogKind, okLabel?: string): Promise<void> {
  const args = okLabel === undefined ? { message: text, title, kind } : { message: text, title, kind, okLabel };
  return shellPort()
    .operation('dialog.message', args)
    .then(() => undefined);
}

// True only when the answer is the OK button; closing the box is no.
export async function askConfirm(
  text: string,
  title: string,
  kind: DialogKind,
  okLabel = 'Yes',
  cancelLabel = 'No',
): Promise<boolean> {
  const answer = await shellPort().operation('dialog.message', { message: text, title, kind, okLabel, cancelLabel });
  return answer === okLabel;
}

// One file, no folders; the chosen path or null.
export async function pickFile(): Promise<string | null> {
  const path = await shellPort().operation('dialog.open', {});
  return typeof path === 'string' ? path : null;
}
