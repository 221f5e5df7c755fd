// The page-wide "send" and "save" signals. They travel as a DOM event on the
// window, so any mounted view (and a test driving the real page) can listen
// without knowing who fired them: the application menu, the window
// shortcuts or a code editor's own keys.

import { useEffect, useRef } from 'react';

export type CommandName = 'send' | 'save';

export const COMMAND_EVENT = 'quorvane:command';

export function dispatchCommand(name: CommandName): void {
  window.dispatchEvent(new CustomEvent<CommandName>(COMMAND_EVENT, { detail: name }));
}

// Calls the handler of the view's latest render on every signal `name`
// heard until the view goes away. What fires a signal (a menu's entry, a
// shortcut) has passed the barrier already (see afterTyping): the keys
// typed before it are in their fields.
export function useCommand(name: CommandName, handler: () => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const listener = (event: Event) => {
      if ((event as CustomEvent<CommandName>).detail === name) latest.current();
    };
    window.addEventListener(COMMAND_EVENT, listener);
    return () => window.removeEventListener(COMMAND_EVENT, listener);
  }, [name]);
}
