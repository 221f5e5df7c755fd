// Marks over the part of a long line in view. The editor draws some 2,000
// characters either side of its view; each mark drawn costs the engine
// (every key lays the line out again, and a line of marks takes it three
// times as long as one of plain text) and the editor (which builds the
// line's content again). So `marks` is asked for the characters in view
// and MARGIN either side only: again once its text changes, and once the
// caret or a scroll takes the view near the ends of what is marked.

import { Decoration, ViewPlugin } from '@codemirror/view';
import type { DecorationSet, EditorView, PluginValue, ViewUpdate } from '@codemirror/view';
import { RangeSetBuilder, StateEffect } from '@codemirror/state';
import type { ChangeDesc, Extension } from '@codemirror/state';

// A marked range of the text, drawn as a <mark> with these attributes.
export interface LineMark {
  from: number;
  to: number;
  attributes: Readonly<Record<string, string>>;
}

// The marks of the ranges of `text` that reach into its characters from
// `from` up to `to`, in order; a mark may reach past them.
export type MarksOf = (text: string, from: number, to: number) => readonly LineMark[];

// Characters marked either side of those in view: some three views' worth
// of a field's width, so that moving the caret a word or scrolling a
// little leaves the marks be.
const MARGIN = 160;

interface Span {
  from: number;
  to: number;
}

// One decoration for each set of attributes given (the callers give a few,
// each the same object every time).
const decorations = new WeakMap<object, Decoration>();
const decorationOf = (attributes: LineMark['attributes']) => {
  let decoration = decorations.get(attributes);
  if (!decoration) {
    decoration = Decoration.mark({ tagName: 'mark', attributes });
    decorations.set(attributes, decoration);
  }
  return decoration;
};

const around = (from: number, to: number, length: number): Span => ({ from: Math.max(0, from - MARGIN), to: Math.min(length, to + MARGIN) });
// Whether the span holds these characters, and half its margin either side
// (or the text's start or end).
const holds = (span: Span, from: number, to: number, length: number) =>
  (span.from === 0 || from >= span.from + MARGIN / 2) && (span.to === length || to <= span.to - MARGIN / 2);
const mapped = (span: Span, changes: ChangeDesc): Span => ({ from: changes.mapPos(span.from, -1), to: changes.mapPos(span.to, 1) });

// The characters in the editor's view, as laid out.
function inView(view: EditorView): Span {
  const box = view.scrollDOM.getBoundingClientRect();
  const y = box.top + box.height / 2;
  const from = view.posAtCoords({ x: box.left, y }, false);
  const to = view.posAtCoords({ x: box.right, y }, false);
  return { from: Math.min(from, to), to: Math.max(from, to) };
}

// Sets the marks again for the span a scroll brought into view.
const markAgain = StateEffect.define<null>();

class ViewMarks implements PluginValue {
  decorations: DecorationSet;
  // The characters marked: those the view showed last, and MARGIN either side.
  private span: Span;

  constructor(
    view: EditorView,
    private readonly marks: MarksOf,
  ) {
    // Before the editor is laid out: around the caret, which it scrolls to.
    const { head } = view.state.selection.main;
    this.span = around(head, head, view.state.doc.length);
    this.decorations = this.build(view);
  }

  update(update: ViewUpdate) {
    let again = update.docChanged || update.viewportChanged || update.transactions.some((t) => t.effects.some((e) => e.is(markAgain)));
    if (update.docChanged) this.span = mapped(this.span, update.changes);
    const { head } = update.state.selection.main;
    const { length } = update.state.doc;
    if (!holds(this.span, head, head, length)) {
      this.span = around(head, head, length);
      again = true;
    }
    if (again) this.decorations = this.build(update.view);
  }

  scrolled(view: EditorView) {
    const shown = inView(view);
    const { length } = view.state.doc;
    if (holds(this.span, shown.from, shown.to, length)) return;
    this.span = around(shown.from, shown.to, length);
    view.dispatch({ effects: markAgain.of(null) });
  }

  private build(view: EditorView): DecorationSet {
    const text = view.state.doc.toString();
    const builder = new RangeSetBuilder<Decoration>();
    // A mark reaching into two ranges drawn is given for both.
    let end = 0;
    for (const range of view.visibleRanges) {
      const from = Math.max(range.from, this.span.from);
      const to = Math.min(range.to, this.span.to);
      if (from >= to) continue;
      for (const mark of this.marks(text, from, to)) {
        if (mark.from < end || mark.to <= mark.from) continue;
        builder.add(mark.from, mark.to, decorationOf(mark.attributes));
        end = mark.to;
      }
    }
    return builder.finish();
  }
}

export function lineMarks(marks: MarksOf): Extension {
  return ViewPlugin.define((view) => new ViewMarks(view, marks), {
    decorations: (plugin) => plugin.decorations,
    eventObservers: {
      scroll(_event, view) {
        this.scrolled(view);
      },
    },
  });
}
