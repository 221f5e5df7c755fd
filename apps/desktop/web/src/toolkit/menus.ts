// Native menus, built by the shell from the page's item descriptions. The
// interface never draws a menu of its own.

import { shellPort } from '../platform';
import type { NativeMenuItem, Point } from '../platform';
import { afterTyping } from './typedAhead';

export type MenuItem = NativeMenuItem;

// The most entries from data (projects, workspaces) that a native menu
// lists one by one. A menu of the shell takes time with the square of its
// entries (28 ms for 1,000, 1.1 s for 10,000, past ten minutes for 100,000,
// the window held all the while), and "Move to" loads every project it
// lists; past this many, one entry opens a windowed select of them all.
export const MENU_CHOICES_MOST = 30;

// The most places of one project (its root and folders) that "Move to"
// lists one by one: the project's own, which it lists in a submenu at
// 28 ms a thousand. Past this many (an imported project of 100,000
// folders held the window for minutes), one entry opens a windowed select
// of them all.
export const MENU_PLACES_MOST = 1000;

// One separator item, for readable menu tables.
export const SEPARATOR: MenuItem = { type: 'separator' };

// Every entry acts through the barrier (see afterTyping). One chosen with
// the pointer (a click on the menu bar, then on the entry) reaches the
// page ahead of keys typed just before it, which the engine hands the page
// in a queue of their own: it acts once they are in where they were typed,
// so that Send, Save or Close tab reads the text as typed. The shell says
// so of each choice; one made by the entry's shortcut comes behind the
// keys before it.
function throughBarrier(items: MenuItem[]): MenuItem[] {
  return items.map((item) => {
    if (item.type === 'submenu') return { ...item, items: throughBarrier(item.items) };
    if (item.type !== 'item' && item.type !== 'check') return item;
    const { run } = item;
    return { ...item, run: (keysFirst?: boolean) => afterTyping(() => run(), keysFirst === true) };
  });
}

// Pops a native menu up at a position in the page's logical pixels, or at
// the pointer without one. The shell keeps one context menu: showing this
// one releases the one before.
export function showContextMenu(items: MenuItem[], at?: Point): Promise<void> {
  return shellPort()
    .popupMenu(throughBarrier(items), at)
    .then(() => undefined);
}

// Calls are queued: each starts after the one before has ended, with or
// without success, so the last menu asked for is the one that stays. A
// failure reaches its own caller only.
let queue: Promise<unknown> = Promise.resolve();

export function setAppMenu(items: MenuItem[]): Promise<void> {
  const set = queue.then(() => shellPort().setAppMenu(throughBarrier(items)));
  queue = set.catch(() => undefined);
  return set.then(() => undefined);
}
