// Failures of commands, as the page receives them, and the one rule that
// turns any of them into a line of text.

// A command's own failure: a short camelCase code and a message.
export interface CommandError {
  code: string;
  message: string;
}

const FALLBACK = 'Something went wrong.';

// The most of a message that is shown. A message may quote what it is
// about (an address, a method) or be a server's own, of any length, and
// the page lays a shown text out whole: one of megabytes held the window
// for seconds wherever it stood.
export const MESSAGE_SHOWN = 4096;

const shown = (message: string) => (message.length <= MESSAGE_SHOWN ? message : `${message.slice(0, MESSAGE_SHOWN)}…`);

// A text failure (the channel's own, for a missing or malformed argument)
// unchanged; the non-empty message of an object; else the fixed text; each
// cut to MESSAGE_SHOWN characters and an ellipsis. The code is never shown.
export function errorMessage(failure: unknown): string {
  if (typeof failure === 'string') return shown(failure);
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const { message } = failure as { message: unknown };
    if (typeof message === 'string' && message !== '') return shown(message);
  }
  return FALLBACK;
}

export function hasErrorCode(failure: unknown, code: string): boolean {
  return typeof failure === 'object' && failure !== null && (failure as { code?: unknown }).code === code;
}
