// Keys typed into a code editor just before a press elsewhere. The engine
// hands the page a window's keys one at a time and its clicks in a queue
// of their own: behind a busy page (the editor's frame after each key, a
// first burst while its code compiles) a click on another tab, another
// section or a tree row reaches the page ahead of keys typed before it,
// and those keys would go to what the click focused (a space would press
// the tab) or to nothing once the editor is gone. The toolkit's guard
// (keepKeysAhead) gives them back to the editor; this is what a key does
// to the editor's text there, as the editor's own handling of that key
// would: the quote or bracket closed beside an opening one or stepped
// over, a line break with its indentation, the deletions. The editor may
// be gone by then, so the edit is made on its state alone.

import { deleteBracketPair, insertBracket } from '@codemirror/autocomplete';
import { deleteCharBackward, deleteCharForward, insertNewlineAndIndent } from '@codemirror/commands';
import type { EditorState, Transaction } from '@codemirror/state';
import { runScopeHandlers } from '@codemirror/view';
import type { EditorView } from '@codemirror/view';
import { keepKeysAhead } from '../../toolkit';
import { typedText } from './typedInput';

// Keys that move the caret: an editor still there runs them through its
// key bindings; one gone has nothing to move.
const MOVES = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown']);

// What a key typed ahead of a press does to the editor: `edit`, the change
// it makes to `state` (null when it changes nothing, as Backspace at the
// start); `move`, a key moving the caret; or null for a key that is not
// the editor's (a shortcut, Tab, Escape, a modifier alone), which goes on
// to where the focus is now.
export type EditorKey = { kind: 'edit'; change: Transaction | null } | { kind: 'move' } | null;

// The commands need the state and a dispatch only (deleting by character
// asks a view for nothing but the atomic ranges of its decorations, which
// these editors do not have).
const commandTarget = (state: EditorState, dispatch: (tr: Transaction) => void) => ({ state, dispatch }) as unknown as EditorView;

export function editorKeyOf(state: EditorState, event: KeyboardEvent): EditorKey {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (MOVES.has(event.key)) return { kind: 'move' };
  let change: Transaction | null = null;
  const target = commandTarget(state, (tr) => void (change = tr));
  switch (event.key) {
    case 'Enter':
      insertNewlineAndIndent(target);
      break;
    case 'Backspace':
      if (!deleteBracketPair(target)) deleteCharBackward(target);
      break;
    case 'Delete':
      deleteCharForward(target);
      break;
    default:
      if (Array.from(event.key).length !== 1) return null;
      // Every editor closes brackets and quotes (the editor's basic setup).
      change = insertBracket(state, event.key) ?? typedText(state, event.key);
  }
  return { kind: 'edit', change };
}

// The same for an editor of one line (see LineEditor), as a text input
// types: Enter is not its own (it submits the form where it was typed
// ahead of nothing), and brackets and quotes are typed as they are.
export function lineKeyOf(state: EditorState, event: KeyboardEvent): EditorKey {
  if (event.ctrlKey || event.metaKey || event.altKey || event.key === 'Enter') return null;
  if (MOVES.has(event.key)) return { kind: 'move' };
  let change: Transaction | null = null;
  const target = commandTarget(state, (tr) => void (change = tr));
  if (event.key === 'Backspace') deleteCharBackward(target);
  else if (event.key === 'Delete') deleteCharForward(target);
  else if (Array.from(event.key).length === 1) change = typedText(state, event.key);
  else return null;
  return { kind: 'edit', change };
}

// Follows the keys typed into `view` ahead of a press (see keepKeysAhead),
// each as `keyOf` has it: into the editor while it is there, else into
// the state it held when it went. `typed` hears each key's state, and
// whether the editor was gone. Typed where it does nothing (a read-only
// editor, a move once the editor is gone), the key acts on nothing the
// press focused either. The returned function is called as the editor
// goes, while its element is still in the page with the focus.
export function keepEditorKeysAhead(view: EditorView, keyOf: typeof editorKeyOf, typed: (state: EditorState, gone: boolean) => void): () => void {
  let gone: EditorState | null = null;
  const release = keepKeysAhead(view.contentDOM, (event) => {
    const state = gone ?? view.state;
    const key = keyOf(state, event);
    if (key === null) return false;
    if (state.readOnly) return true;
    if (key.kind === 'move') {
      if (gone === null) runScopeHandlers(view, event, 'editor');
      return true;
    }
    if (key.change === null) return true;
    if (gone === null) {
      view.dispatch(key.change);
      typed(view.state, false);
      return true;
    }
    gone = key.change.state;
    typed(gone, true);
    return true;
  });
  return () => {
    gone = view.state;
    release();
  };
}
