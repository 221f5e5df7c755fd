// Text typed into a code editor goes into its document directly, as the
// editor would put it in once it had read the engine's insertion back.
// Left to the engine, each key runs the engine's own editing command on the
// editable text (its typing machinery, its undo step, its selection events
// several times a key), then the editor reads the changed text back, finds
// what changed and, where a key changes the highlighting (a quote, a
// bracket, a number, the closing quote or brace put in beside an opening
// one), writes the line's text again and puts the engine's selection into
// the new text, which this engine makes cost milliseconds beside the app's
// page. Taken here, the key is one change of the editor's own, whose
// handlers for typed text (the closing of brackets and quotes) see it as
// they would have. Compositions (input methods, dead keys) and the other
// kinds of input are left to the engine.

import { EditorView } from '@codemirror/view';
import type { EditorState, Extension, Transaction } from '@codemirror/state';

// Text typed in place of the selection, as the editor's own typing makes it.
export function typedText(state: EditorState, text: string): Transaction {
  return state.update(state.replaceSelection(text), { scrollIntoView: true, userEvent: 'input.type' });
}

export function typedInput(): Extension {
  return EditorView.domEventHandlers({
    beforeinput(event, view) {
      if (event.inputType !== 'insertText' || event.isComposing || view.composing || !event.data || view.state.readOnly) return false;
      const text = event.data;
      const { from, to } = view.state.selection.main;
      const insert = () => typedText(view.state, text);
      if (!view.state.facet(EditorView.inputHandler).some((handler) => handler(view, from, to, text, insert))) view.dispatch(insert());
      return true;
    },
  });
}
