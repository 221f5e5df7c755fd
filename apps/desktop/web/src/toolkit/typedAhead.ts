// Keys typed into a text field just before a press elsewhere. The engine
// hands the page a window's key events and its pointer events in two
// queues, each waiting for the page to take up the event before: behind a
// busy page a click reaches it ahead of keys typed earlier, and those keys
// then go to what the click focused, or to nothing once the field is gone
// (the click showed a preview, another tab). Every event carries the time
// the system stamped it with, keys and clicks alike: a key stamped before
// the press that took the focus from the field goes where it was typed,
// into the field again while it is in the page, else into the text it held
// through `apply`. What the press itself does waits for those keys
// (`afterTyping`): a press reads the text as it was typed, all of it.

import { useEffect, useLayoutEffect, useRef } from 'react';
import type { RefObject } from 'react';
import { shellPort } from '../platform';

export type TextField = HTMLTextAreaElement | HTMLInputElement;

interface Edit {
  text: string;
  // Characters removed before (-1) or after (1) the caret when nothing is
  // selected and no text is put in.
  remove: -1 | 0 | 1;
}

// What a key does to the text of a field of one line or of many, or null
// for a key that types nothing (a shortcut, a move, a key of its own such
// as Tab).
function editOf(event: KeyboardEvent, lines: boolean): Edit | null {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (event.key === 'Backspace') return { text: '', remove: -1 };
  if (event.key === 'Delete') return { text: '', remove: 1 };
  if (event.key === 'Enter') return lines ? { text: '\n', remove: 0 } : null;
  return Array.from(event.key).length === 1 ? { text: event.key, remove: 0 } : null;
}

// The text and caret after the edit, for a field no longer in the page.
function applied(value: string, start: number, end: number, edit: Edit): { value: string; caret: number } {
  let from = start;
  let to = end;
  if (from === to && edit.text === '') {
    if (edit.remove < 0) from = Math.max(0, from - 1);
    else to = Math.min(value.length, to + 1);
  }
  return { value: value.slice(0, from) + edit.text + value.slice(to), caret: from + edit.text.length };
}

// Puts the edit in the field as typing would, with its undo step and its
// input event; an engine without the editing commands gets the text set.
// The focus goes back where the press put it: the keys typed after the
// press go there (the next field of a form, say).
function typeInto(field: TextField, edit: Edit, apply: (text: string) => void) {
  const document = field.ownerDocument;
  const pressed = document.activeElement;
  field.focus();
  const command = edit.text !== '' ? 'insertText' : edit.remove < 0 ? 'delete' : 'forwardDelete';
  if (typeof document.execCommand !== 'function' || !document.execCommand(command, false, edit.text)) {
    const next = applied(field.value, field.selectionStart ?? field.value.length, field.selectionEnd ?? field.value.length, edit);
    field.value = next.value;
    field.setSelectionRange(next.caret, next.caret);
    apply(next.value);
  }
  if (pressed instanceof HTMLElement && pressed !== field && pressed !== document.body && pressed.isConnected) pressed.focus();
}

// Follows `element` (a field, a code editor's editable text) from now on:
// a key stamped before a press elsewhere that took the focus from it, or
// took it away, is offered to `take`, which answers whether the key is
// the element's; such a key goes nowhere else. The returned function is
// called when the element's view goes. Keys typed ahead of a press are
// still offered after that, until the first key typed after the press.
export function keepKeysAhead(element: HTMLElement, take: (event: KeyboardEvent) => boolean): () => void {
  const view = element.ownerDocument.defaultView ?? window;
  // The stamp of a press elsewhere while the element had the focus.
  let press: number | null = null;

  const arm = (stamp: number) => {
    const onKey = (event: KeyboardEvent) => {
      if (event.timeStamp >= stamp) {
        view.removeEventListener('keydown', onKey, true);
        return;
      }
      if (!take(event)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    // The release of a key typed before the press acts on nothing the
    // press focused: a space let go on a button the pointer holds down
    // presses it.
    const onRelease = (event: KeyboardEvent) => {
      if (event.timeStamp >= stamp) {
        view.removeEventListener('keyup', onRelease, true);
        return;
      }
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    view.addEventListener('keydown', onKey, true);
    view.addEventListener('keyup', onRelease, true);
  };

  // Presses are heard only while the element has the focus: a view follows
  // every field of its rows, and each press would otherwise ask them all.
  const onPress = (event: MouseEvent) => {
    if (!(event.target instanceof Node && element.contains(event.target))) press = event.timeStamp;
  };
  const onFocus = () => {
    press = null;
    view.addEventListener('mousedown', onPress, true);
  };
  const onBlur = () => {
    view.removeEventListener('mousedown', onPress, true);
    if (press !== null) arm(press);
    press = null;
  };
  element.addEventListener('blur', onBlur);
  element.addEventListener('focus', onFocus);
  if (element.ownerDocument.activeElement === element) onFocus();
  return () => {
    view.removeEventListener('mousedown', onPress, true);
    element.removeEventListener('blur', onBlur);
    element.removeEventListener('focus', onFocus);
    // The press takes the element away while it still has the focus.
    if (press !== null && element.ownerDocument.activeElement === element) arm(press);
  };
}

// Keys typed ahead of a press, for a text field: into the field again
// while it is in the page, else into the text it held through `apply`.
export function keepTypedAhead(field: TextField, apply: (text: string) => void): () => void {
  // The text and caret of the field once it has left the page.
  let held: { value: string; start: number; end: number } | null = null;
  return keepKeysAhead(field, (event) => {
    const edit = editOf(event, field instanceof HTMLTextAreaElement);
    if (!edit) return false;
    // Typed where it does nothing: it must not act on what the press
    // focused either (a space on a button presses it).
    if (field.readOnly || field.disabled) return true;
    if (field.isConnected) {
      held = null;
      typeInto(field, edit, apply);
      return true;
    }
    held ??= { value: field.value, start: field.selectionStart ?? field.value.length, end: field.selectionEnd ?? field.value.length };
    const next = applied(held.value, held.start, held.end, edit);
    held = { value: next.value, start: next.caret, end: next.caret };
    apply(next.value);
    return true;
  });
}

// Follows the field of `field` while the view shows it; `onText` is the one
// of the view's latest render. The element behind `field` is the view's
// for its lifetime.
export function useTypedAhead(field: RefObject<TextField | null>, onText: (text: string) => void): void {
  const latest = useRef(onText);
  latest.current = onText;
  useLayoutEffect(() => {
    const element = field.current;
    return element ? keepTypedAhead(element, (text) => latest.current(text)) : undefined;
  }, [field]);
}

// Views that hold back a little of what was typed (a code editor hands its
// text on once typing pauses, not at every key) give it up on this event,
// at once: the barrier fires it before every action it lets through.
const HAND_OVER_EVENT = 'quorvane:hand-over-typed';

function handOverTyped(view: Window): void {
  view.dispatchEvent(new Event(HAND_OVER_EVENT));
}

// Calls `handOver` of the view's latest render at every hand-over while the
// view is there.
export function useHandOver(handOver: () => void): void {
  const latest = useRef(handOver);
  latest.current = handOver;
  useEffect(() => {
    const listener = () => latest.current();
    window.addEventListener(HAND_OVER_EVENT, listener);
    return () => window.removeEventListener(HAND_OVER_EVENT, listener);
  }, []);
}

// The mark the shell puts behind the keys it has handed the engine so far
// (`window.markKeys`): a key of its own that reaches the page after every
// one of them, in the keys' own queue.
const MARK_KEY = 'Unidentified';

// The one barrier between the keys typed and what a press does with them.
// Every action that a press, a menu entry, a shortcut or a close starts
// runs through here (the page's presses through pressesAfterTyping, the
// menus' entries through menus.ts), and every step that reads the tabs'
// edits on its own (taking in a save from elsewhere) through typedIn: it
// runs `act` once every key typed before it has reached the page, and so
// its field (see keepKeysAhead), and once the views holding typed text
// back have handed it over. `apart` says the press reached the page apart
// from those keys (a pointer's press, a menu entry chosen with the
// pointer), which the engine may hand the page ahead of them: it then
// waits for the shell's mark behind them, each call for a mark of its own,
// in turn. A press behind the keys (a key, an entry chosen by its
// shortcut) comes after every key typed before it, and acts at once. A
// shell that cannot mark leaves nothing to wait for.
export function afterTyping(act: () => void, apart: boolean, view: Window = window): void {
  if (!apart) {
    handOverTyped(view);
    act();
    return;
  }
  let waiting = true;
  const done = () => {
    if (!waiting) return;
    waiting = false;
    view.removeEventListener('keydown', onKey, true);
    handOverTyped(view);
    act();
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== MARK_KEY) return;
    // No key of the user's: nothing else hears it, and it types nothing.
    event.preventDefault();
    event.stopImmediatePropagation();
    done();
  };
  view.addEventListener('keydown', onKey, true);
  shellPort()
    .operation('window.markKeys', {})
    .catch(done);
}

// The barrier for a step no press started (another's save taken in while
// the user types): resolves once every key typed so far is in.
export function typedIn(view: Window = window): Promise<void> {
  return new Promise((resolve) => afterTyping(resolve, true, view));
}

// Keys typed for a field of one line that is not there yet (the URL field
// of a request just asked for, whose editor may still be loading): from
// now on every key that types is held back from wherever the focus is, and
// keys that type nothing pass. `onto` ends the hold and answers the text
// with the keys held typed at its end.
export interface TypingHold {
  onto(text: string): string;
}

export function holdTyping(view: Window = window): TypingHold {
  const edits: Edit[] = [];
  const onKey = (event: KeyboardEvent) => {
    const edit = editOf(event, false);
    if (!edit) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    edits.push(edit);
  };
  view.addEventListener('keydown', onKey, true);
  return {
    onto(text) {
      view.removeEventListener('keydown', onKey, true);
      let value = text;
      for (const edit of edits.splice(0)) value = applied(value, value.length, value.length, edit).value;
      return value;
    },
  };
}
