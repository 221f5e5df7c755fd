// Failures of commands, as the page receives them, and the one rule that
// turns any of them into a line of text.

// A command's own failure: a short camelCase code and a message.
export interface CommandError {
  code: string;
  message: string;
}

const FALLBACK = 'Something went wrong.';

// A text failure (the channel's own, for a missing or malformed argument)
// unchanged; the non-empty message of an object; else the fixed text. The
// code is never shown.
export function errorMessage(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const { message } = failure as { message: unknown };
    if (typeof message === 'string' && message !== '') return message;
  }
  return FALLBACK;
}

export function hasErrorCode(failure: unknown, code: string): boolean {
  return typeof failure === 'object' && failure !== null && (failure as { code?: unknown }).code === code;
}
