// Native menus, built by the shell from the page's item descriptions. The
// interface never draws a menu of its own.

import { shellPort } from '../platform';
import type { NativeMenuItem, Point } from '../platform';

export type MenuItem = NativeMenuItem;

// The most entries from data (projects, workspaces) that a native menu
// lists one by one. A menu of the shell takes time with the square of its
// entries (28 ms for 1,000, 1.1 s for 10,000, past ten minutes for 100,000,
// the window held all the while), and "Move to" loads every project it
// lists; past this many, one entry opens a windowed select of them all.
export const MENU_CHOICES_MOST = 30;

// One separator item, for readable menu tables.
export const SEPARATOR: MenuItem = { type: 'separator' };

// Pops a native menu up at a position in the page's logical pixels, or at
// the pointer without one. The shell keeps one context menu: showing this
// one releases the one before.
export function showContextMenu(items: MenuItem[], at?: Point): Promise<void> {
  return shellPort()
    .popupMenu(items, at)
    .then(() => undefined);
}

// Calls are queued: each starts after the one before has ended, with or
// without success, so the last menu asked for is the one that stays. A
// failure reaches its own caller only.
let queue: Promise<unknown> = Promise.resolve();

export function setAppMenu(items: MenuItem[]): Promise<void> {
  const set = queue.then(() => shellPort().setAppMenu(items));
  queue = set.catch(() => undefined);
  return set.then(() => undefined);
}
