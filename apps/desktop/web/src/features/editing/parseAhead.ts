// The language's parse of a whole document, taken at once before typing.
// Left to itself, the editor parses the text beyond the first screen in
// slices of up to 100 ms, one every half second (this engine has no idle
// callback to tell it when the page is idle), and only so far past the
// view: every key typed meanwhile waits for a slice, and a tree that stops
// short of the end is cut and built again at every key (up to 2 ms more a
// key of a long body, measured here). Here the whole text is parsed right
// after the editor is first drawn, when its language changes and when its
// text is given from elsewhere: about 0.1 s once for a 5,000-line body;
// each key then parses again only around the change.

import { ViewPlugin } from '@codemirror/view';
import type { EditorView, PluginValue, ViewUpdate } from '@codemirror/view';
import { forceParsing, syntaxTreeAvailable } from '@codemirror/language';
import { Transaction } from '@codemirror/state';
import type { Extension } from '@codemirror/state';

// A bound for a very long document or a slow machine: the editor's own
// parse takes over from where this one stops.
const BUDGET_MS = 300;

class ParseAhead implements PluginValue {
  private frame = -1;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly view: EditorView) {
    this.schedule();
  }

  // Typing and the user's other edits are parsed by each change itself;
  // only a new language and text from elsewhere start a parse over.
  update(update: ViewUpdate) {
    if (update.transactions.some((t) => t.reconfigured || (t.docChanged && !t.annotation(Transaction.userEvent)))) this.schedule();
  }

  destroy() {
    cancelAnimationFrame(this.frame);
    if (this.timer !== null) clearTimeout(this.timer);
  }

  // After the next frame, so that the editor is drawn first.
  private schedule() {
    if (this.timer !== null || this.frame >= 0) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = -1;
      this.timer = setTimeout(() => {
        this.timer = null;
        const { state } = this.view;
        if (!syntaxTreeAvailable(state, state.doc.length)) forceParsing(this.view, state.doc.length, BUDGET_MS);
      }, 0);
    });
  }
}

export function parseAhead(): Extension {
  return ViewPlugin.fromClass(ParseAhead);
}
