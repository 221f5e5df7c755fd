// The text of every tooltip of the page. The window's toolkit lays a
// tooltip's text out whole, wrapped, on the window's own thread, as it
// shows it, and the window answers nothing meanwhile: pointing at a name of
// 100,000 characters held it for over two seconds, one of 10,000 for about
// a tenth, where one of 1,000 costs what a short one does and its tooltip
// takes a quarter of the window's first height.

import { clipped } from './textStart';

// The most of a text a tooltip shows; an ellipsis marks the cut.
export const TOOLTIP_CHARS = 1000;

// A title attribute's value: the text cut to TOOLTIP_CHARS; none stays none.
export function tooltip(text: string): string;
export function tooltip(text: string | null | undefined): string | undefined;
export function tooltip(text: string | null | undefined): string | undefined {
  return text === null || text === undefined ? undefined : clipped(text, TOOLTIP_CHARS);
}
