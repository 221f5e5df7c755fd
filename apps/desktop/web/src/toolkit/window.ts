// The window itself: closing, minimising, maximising, its theme, and the
// regions the user drags it by.

import type { MouseEvent as ReactMouseEvent } from 'react';
import { shellPort } from '../platform';

const op = (name: 'window.close' | 'window.minimize' | 'window.toggleMaximize') => () =>
  shellPort()
    .operation(name, {})
    .then(() => undefined);

export const closeWindow = op('window.close');
export const minimizeWindow = op('window.minimize');
export const toggleMaximizeWindow = op('window.toggleMaximize');

// null lets the window follow the desktop's appearance.
export function setWindowTheme(theme: 'light' | 'dark' | null): Promise<void> {
  return shellPort()
    .operation('window.setTheme', { theme })
    .then(() => undefined);
}

// A press of the main button on the region itself (not on a control in it)
// starts moving the window.
export function startWindowDrag(event: ReactMouseEvent<HTMLElement>, onError: (failure: unknown) => void): void {
  if (event.button !== 0 || event.target !== event.currentTarget) return;
  shellPort().operation('window.startDragging', {}).catch(onError);
}

// Whether this page was loaded again because the one before it stopped
// (its web process ended): true once, to the first who asks.
export function reloadedAfterStop(): Promise<boolean> {
  return shellPort()
    .operation('window.reloadedAfterStop', {})
    .then((answer) => answer === true);
}
