// Keys and places shared by the views that open menus from the keyboard.

import type { KeyboardEvent as ReactKeyboardEvent } from 'react';
import type { Point } from '../platform';

// The ContextMenu key, or Shift+F10.
export function isMenuKey(event: ReactKeyboardEvent | KeyboardEvent): boolean {
  return event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
}

// Below an element's left edge, where a menu opened from the keyboard or
// from a button goes.
export function belowLeftEdge(element: Element): Point {
  const rect = element.getBoundingClientRect();
  return { x: rect.left, y: rect.bottom };
}
