// One thin call per command: the command's snake_case name and one argument
// object of camelCase keys (an empty object for none). A failure rejects
// with what the core or the channel answered: a CommandError or a text.
// Nothing here retries.

import { shellPort } from '../platform';

export function call<T>(command: string, args: object = {}): Promise<T> {
  return shellPort().invoke(command, args) as Promise<T>;
}
