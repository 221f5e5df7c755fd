// The page's one way to the desktop shell. The shell injects its bridge
// (window.__QUORVANE__) before any script of the page runs; everything the
// page asks of the shell or the core passes through the port below, so
// tests can put a fake in its place and nothing else ever sees the bridge.

import type { ShellOperation } from './shellOperations';

export interface Point {
  x: number;
  y: number;
}

export type PredefinedMenuItem =
  | 'About'
  | 'Undo'
  | 'Redo'
  | 'Cut'
  | 'Copy'
  | 'Paste'
  | 'SelectAll'
  | 'Minimize'
  | 'Maximize'
  | 'Fullscreen'
  | 'BringAllToFront'
  | 'Quit';

// A native menu entry as the bridge takes it: callbacks stay in the page,
// the shell reports which entry was chosen, and whether keys typed before
// the choice may still be on their way (`keysFirst`: chosen with the
// pointer or in the open menu, not by the entry's shortcut).
export type NativeMenuItem =
  | { type: 'item'; label: string; run: (keysFirst?: boolean) => void; accelerator?: string; enabled?: boolean }
  | { type: 'check'; label: string; checked: boolean; run: (keysFirst?: boolean) => void; accelerator?: string; enabled?: boolean }
  | { type: 'submenu'; label: string; items: NativeMenuItem[]; enabled?: boolean }
  | { type: 'separator' }
  | { type: 'predefined'; item: PredefinedMenuItem; text?: string };

export interface ShellPort {
  // Calls a core command; rejects with the failure exactly as received.
  invoke(command: string, args: object): Promise<unknown>;
  // Resolves, once the shell has registered the listener, to its remover.
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  operation(name: ShellOperation, args: object): Promise<unknown>;
  setAppMenu(items: NativeMenuItem[]): Promise<unknown>;
  popupMenu(items: NativeMenuItem[], at?: Point): Promise<unknown>;
}

interface Envelope {
  event: string;
  id: number;
  payload: unknown;
}

interface Bridge {
  invoke(name: string, args: unknown): Promise<unknown>;
  shell(operation: string, args: unknown): Promise<unknown>;
  listen(event: string, handler: (envelope: Envelope) => void): Promise<() => void>;
  setAppMenu(items: NativeMenuItem[]): Promise<unknown>;
  popupMenu(items: NativeMenuItem[], position?: Point): Promise<unknown>;
}

declare global {
  interface Window {
    __QUORVANE__?: Bridge;
  }
}

export const SHELL_MISSING = 'the Quorvane shell is not available';

// Every failure becomes a rejected promise, never a throw: callers handle
// one kind of failure.
function withBridge<T>(use: (bridge: Bridge) => Promise<T>): Promise<T> {
  const bridge = window.__QUORVANE__;
  if (!bridge) return Promise.reject(SHELL_MISSING);
  try {
    return use(bridge);
  } catch (failure) {
    return Promise.reject(failure);
  }
}

export const bridgePort: ShellPort = {
  invoke: (command, args) => withBridge((b) => b.invoke(command, args)),
  listen: (event, handler) => withBridge((b) => b.listen(event, (envelope) => handler(envelope.payload))),
  operation: (name, args) => withBridge((b) => b.shell(name, args)),
  setAppMenu: (items) => withBridge((b) => b.setAppMenu(items)),
  popupMenu: (items, at) => withBridge((b) => b.popupMenu(items, at)),
};

let current: ShellPort = bridgePort;

export function shellPort(): ShellPort {
  return current;
}

// Tests only: puts a fake shell in place of the bridge; returns the undo.
export function replaceShellPort(port: ShellPort): () => void {
  const before = current;
  current = port;
  return () => {
    current = before;
  };
}
