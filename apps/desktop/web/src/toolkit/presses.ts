// The page's presses reach the barrier here, each of them, before any view
// hears it: no button, row, tab or close chooses for itself whether to
// wait for the keys typed before it.
//
// A click made with the pointer comes to the page in a queue apart from
// the keys, and may overtake keys typed before it: it is held from every
// listener, and from its default action, until those keys are in, then
// given to its target again, with all it carried (the place, the button,
// the modifiers), so that what it does reads the text as typed. A press of
// the keyboard (a click by Enter or Space, a shortcut, which the window
// hands the page before its menu's accelerators) comes behind the keys
// typed before it; the views holding typed text back hand it over, and it
// goes on at once. (A key typed before a pointer's press and let go after
// it presses nothing the pointer focused: see keepKeysAhead.)
//
// A click that opens the file dialog goes on at once too: the engine opens
// the dialog only for the user's own press, and choosing a file reads no
// typed text.

import { afterTyping } from './typedAhead';

function opensFileDialog(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const control = target instanceof HTMLInputElement ? target : target.closest('label')?.control;
  return control instanceof HTMLInputElement && control.type === 'file';
}

const isShortcut = (event: KeyboardEvent) => event.ctrlKey || event.metaKey || event.altKey;

// From now on in `view`; the returned function ends it.
export function pressesAfterTyping(view: Window = window): () => void {
  // Set while a held click is given again: it, and the clicks its default
  // action makes (a label's on its control), go by.
  let giving = false;
  const onClick = (event: MouseEvent) => {
    if (giving) return;
    // A click of no pointer (of the keyboard, or of the page's own code).
    if (event.detail === 0 || opensFileDialog(event.target)) {
      afterTyping(() => {}, false, view);
      return;
    }
    const target = event.target;
    if (!target) return;
    const again = new MouseEvent(event.type, event);
    event.preventDefault();
    event.stopImmediatePropagation();
    afterTyping(
      () => {
        giving = true;
        try {
          target.dispatchEvent(again);
        } finally {
          giving = false;
        }
      },
      true,
      view,
    );
  };
  const onKey = (event: KeyboardEvent) => {
    if (isShortcut(event)) afterTyping(() => {}, false, view);
  };
  view.addEventListener('click', onClick, true);
  view.addEventListener('keydown', onKey, true);
  return () => {
    view.removeEventListener('click', onClick, true);
    view.removeEventListener('keydown', onKey, true);
  };
}
