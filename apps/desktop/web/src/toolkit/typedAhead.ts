// Keys typed into a text field just before a press elsewhere. The engine
// hands the page a window's key events and its pointer events in two
// queues, each waiting for the page to take up the event before: behind a
// busy page a click reaches it ahead of keys typed earlier, and those keys
// then go to what the click focused, or to nothing once the field is gone
// (the click showed a preview, another tab). Every event carries the time
// the system stamped it with, keys and clicks alike: a key stamped before
// the press that took the focus from the field goes where it was typed,
// into the field again while it is in the page, else into the text it held
// through `apply`.

type TextField = HTMLTextAreaElement | HTMLInputElement;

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
function typeInto(field: TextField, edit: Edit, apply: (text: string) => void) {
  field.focus();
  const command = edit.text !== '' ? 'insertText' : edit.remove < 0 ? 'delete' : 'forwardDelete';
  if (typeof document.execCommand === 'function' && document.execCommand(command, false, edit.text)) return;
  const next = applied(field.value, field.selectionStart ?? field.value.length, field.selectionEnd ?? field.value.length, edit);
  field.value = next.value;
  field.setSelectionRange(next.caret, next.caret);
  apply(next.value);
}

// Follows the field from now on; the returned function is called when the
// field's view goes. Keys typed ahead of a press are still taken up after
// that, until the first key typed after the press.
export function keepTypedAhead(field: TextField, apply: (text: string) => void): () => void {
  const view = field.ownerDocument.defaultView ?? window;
  // The stamp of a press elsewhere while the field had the focus.
  let press: number | null = null;

  const arm = (stamp: number) => {
    // The text and caret of the field once it has left the page.
    let held: { value: string; start: number; end: number } | null = null;
    const onKey = (event: KeyboardEvent) => {
      if (event.timeStamp >= stamp) {
        view.removeEventListener('keydown', onKey, true);
        return;
      }
      const edit = editOf(event, field instanceof HTMLTextAreaElement);
      if (!edit) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (field.isConnected) {
        held = null;
        typeInto(field, edit, apply);
        return;
      }
      held ??= { value: field.value, start: field.selectionStart ?? field.value.length, end: field.selectionEnd ?? field.value.length };
      const next = applied(held.value, held.start, held.end, edit);
      held = { value: next.value, start: next.caret, end: next.caret };
      apply(next.value);
    };
    view.addEventListener('keydown', onKey, true);
  };

  const onPress = (event: MouseEvent) => {
    if (event.target !== field && field.ownerDocument.activeElement === field) press = event.timeStamp;
  };
  const onBlur = () => {
    if (press !== null) arm(press);
    press = null;
  };
  const onFocus = () => {
    press = null;
  };
  view.addEventListener('mousedown', onPress, true);
  field.addEventListener('blur', onBlur);
  field.addEventListener('focus', onFocus);
  return () => {
    view.removeEventListener('mousedown', onPress, true);
    field.removeEventListener('blur', onBlur);
    field.removeEventListener('focus', onFocus);
    // The press takes the field away while it still has the focus.
    if (press !== null && field.ownerDocument.activeElement === field) arm(press);
  };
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
