// Lines wider than the editor, in steps. Left to itself the content is as
// wide as its widest line, and the view keeps the caret just inside its
// right edge: typing at the end of a line wider than the editor then makes
// the content wider and scrolls it sideways at every key, and the engine
// lays out and draws every line in sight again each time, which on a long
// document costs far more than the key itself. Here the content is kept at
// least as wide as its widest line rounded up to a step (a third of the
// editor's width), and when the caret leaves the view sideways the view
// moves a step past it: both happen once a step instead of once a key.
// Only the room to scroll sideways differs; the text, caret and lines are
// drawn as ever.

import { EditorView, ViewPlugin } from '@codemirror/view';
import type { PluginValue, ViewUpdate } from '@codemirror/view';
import type { Extension } from '@codemirror/state';

// The step, as a share of the width the text is shown in, and at least
// this many pixels (a narrow editor would otherwise step by a few letters).
const STEP_SHARE = 1 / 3;
const MIN_STEP_PX = 96;
// Once the document has stopped changing this long, the content is fitted
// to its lines again (a long line shortened or deleted gives back its room).
const REFIT_MS = 1000;

interface Room {
  // The width the text is shown in: the scroller's, less the gutters'.
  shown: number;
  // Where the shown text begins and ends on the screen.
  left: number;
  right: number;
}

function roomOf(view: EditorView): Room {
  const scroller = view.scrollDOM;
  const box = scroller.getBoundingClientRect();
  let before = 0;
  let after = 0;
  // The gutters stand over the scrolled text at the left; they say how far
  // through their scroll margins.
  for (const source of view.state.facet(EditorView.scrollMargins)) {
    const margins = source(view);
    before = Math.max(before, margins?.left ?? 0);
    after = Math.max(after, margins?.right ?? 0);
  }
  const left = box.left + before;
  const right = box.left + scroller.clientWidth - after;
  return { shown: right - left, left, right };
}

const stepOf = (room: Room) => Math.max(MIN_STEP_PX, Math.round(room.shown * STEP_SHARE));

// The width of the text of the lines drawn, from the content's left edge:
// the end of each line's last piece, and the lines' own padding after it.
function textWidth(view: EditorView): number {
  const content = view.contentDOM;
  const lines = content.querySelectorAll<HTMLElement>('.cm-line');
  if (lines.length === 0) return 0;
  const start = content.getBoundingClientRect().left;
  const padding = parseFloat(getComputedStyle(lines[0]!).paddingRight) || 0;
  const range = document.createRange();
  let widest = 0;
  for (const line of lines) {
    range.selectNodeContents(line);
    widest = Math.max(widest, range.getBoundingClientRect().right + padding - start);
  }
  return widest;
}

class SteppedWidth implements PluginValue {
  // The least width set on the content; 0 for none.
  private width = 0;
  private refit: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly view: EditorView) {
    view.requestMeasure(this.grow);
  }

  update(update: ViewUpdate) {
    if (update.docChanged || update.viewportChanged || update.geometryChanged) update.view.requestMeasure(this.grow);
    if (update.docChanged && this.width > 0) {
      if (this.refit !== null) clearTimeout(this.refit);
      this.refit = setTimeout(() => {
        this.refit = null;
        this.view.requestMeasure(this.fit);
      }, REFIT_MS);
    }
  }

  destroy() {
    if (this.refit !== null) clearTimeout(this.refit);
    this.view.contentDOM.style.minWidth = '';
  }

  private set(width: number) {
    if (width === this.width) return;
    this.width = width;
    this.view.contentDOM.style.minWidth = width > 0 ? `${width}px` : '';
  }

  // The width the text needs, rounded up to the step; none while it fits.
  private needed(text: number, room: Room): number {
    if (text <= room.shown + 1) return 0;
    const step = stepOf(room);
    return Math.ceil(text / step) * step;
  }

  // The content is wider than the width set only when its text is: then
  // the width goes up to the next step.
  private readonly grow = {
    key: this,
    read: (view: EditorView) => ({ content: view.contentDOM.clientWidth, room: roomOf(view) }),
    write: ({ content, room }: { content: number; room: Room }) => {
      if (content > Math.max(this.width, room.shown) + 1) this.set(this.needed(content, room));
    },
  };

  private readonly fit = {
    key: {},
    read: (view: EditorView) => ({ text: textWidth(view), room: roomOf(view) }),
    write: ({ text, room }: { text: number; room: Room }) => {
      const needed = this.needed(text, room);
      if (needed < this.width) this.set(needed);
    },
  };
}

// Where the caret at `pos` stands sideways on the screen, read from the
// text drawn beside it: a scroll handler runs while the editor writes its
// layout, when the editor's own reading of coordinates (coordsAtPos)
// throws. Null where no character beside it is drawn as text (an empty
// line, a widget); the editor then scrolls as it would.
function caretX(view: EditorView, pos: number): number | null {
  const range = view.dom.ownerDocument.createRange();
  const before = view.domAtPos(pos, -1);
  if (before.node.nodeType === Node.TEXT_NODE && before.offset > 0) {
    range.setStart(before.node, before.offset - 1);
    range.setEnd(before.node, before.offset);
    return range.getBoundingClientRect().right;
  }
  const after = view.domAtPos(pos, 1);
  if (after.node.nodeType === Node.TEXT_NODE && after.offset < (after.node as Text).length) {
    range.setStart(after.node, after.offset);
    range.setEnd(after.node, after.offset + 1);
    return range.getBoundingClientRect().left;
  }
  return null;
}

// When the caret leaves the view sideways, the view moves so that the
// caret is a step inside it; up and down are left to the editor, which
// then finds the caret in sight sideways.
const sidewaysScroll = EditorView.scrollHandler.of((view, range, options) => {
  if (options.x !== 'nearest' || !range.empty) return false;
  const caret = caretX(view, range.head);
  if (caret === null) return false;
  const room = roomOf(view);
  const margin = Math.min(options.xMargin, room.shown / 4);
  const step = Math.min(stepOf(room), room.shown / 2);
  const scroller = view.scrollDOM;
  if (caret > room.right - margin) scroller.scrollLeft += caret - room.right + step;
  else if (caret < room.left + margin) scroller.scrollLeft -= room.left - caret + step;
  return false;
});

export function sidewaysSteps(): Extension {
  return [ViewPlugin.fromClass(SteppedWidth), sidewaysScroll];
}
