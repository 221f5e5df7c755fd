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
import type { EditorView } from '@codemirror/view';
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

export function editorKeyOf(state: EditorState, event: KeyboardEvent): EditorKey {
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (MOVES.has(event.key)) return { kind: 'move' };
  let change: Transaction | null = null;
  // The commands need the state and a dispatch only (deleting by
  // character asks a view for nothing but the atomic ranges of its
  // decorations, which these editors do not have).
  const target = { state, dispatch: (tr: Transaction) => void (change = tr) } as unknown as EditorView;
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
