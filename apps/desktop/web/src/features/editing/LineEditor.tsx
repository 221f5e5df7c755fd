// A code editor of one line, for a text far longer than a field shows (an
// imported URL of thousands of references). The engine's own <input> lays
// its whole text out again at every key, some 10 ms a key more for each
// 10,000 characters; this editor lays out and draws only the part of the
// line around its view (CodeMirror leaves the rest of a long line out
// while lines do not wrap), and `marks` decorates the part in view only
// (see lineMarks). As in a text input: no line break goes in, Enter
// submits the form, and every change is handed on at once.

import { useEffect, useImperativeHandle, useLayoutEffect, useRef, useState } from 'react';
import type { Ref } from 'react';
import { EditorView, keymap, placeholder as placeholderText } from '@codemirror/view';
import { Annotation, Compartment, EditorSelection, EditorState, Prec } from '@codemirror/state';
import { history, historyKeymap, standardKeymap } from '@codemirror/commands';
import { keepEditorKeysAhead, lineKeyOf } from './keysAhead';
import { lineMarks } from './lineMarks';
import type { MarksOf } from './lineMarks';
import { oneLine, submitForm, withoutLineBreaks } from './oneLine';
import { sidewaysSteps } from './sidewaysSteps';
import { typedInput } from './typedInput';

export interface LineSelection {
  anchor: number;
  head: number;
}

export interface LineEditorProps {
  label: string;
  placeholder: string;
  value: string;
  onChange: (text: string) => void;
  readOnly: boolean;
  marks: MarksOf;
  // The focus, the caret and the selection handed between this editor and
  // a field that takes its place, or whose place it takes (as the text
  // grows past what the field holds well, or shrinks back): a selection
  // left there is taken, with the focus, as the editor is made, and the
  // editor leaves its own there as it goes with the focus in it.
  handOff?: { current: LineSelection | null };
  className?: string;
  // The editable element.
  ref?: Ref<HTMLElement>;
}

// Marks the editor's own putting in of a value given from elsewhere.
const fromOutside = Annotation.define<boolean>();

// The change from one text to another that keeps what they begin and end
// with alike: the caret, the selection and the view stay where they were
// in it (a query parameter written back, say, changes the middle alone).
function changeTo(from: string, to: string): { from: number; to: number; insert: string } {
  const most = Math.min(from.length, to.length);
  let start = 0;
  while (start < most && from.charCodeAt(start) === to.charCodeAt(start)) ++start;
  let end = 0;
  while (end < most - start && from.charCodeAt(from.length - 1 - end) === to.charCodeAt(to.length - 1 - end)) ++end;
  return { from: start, to: from.length - end, insert: to.slice(start, to.length - end) };
}

export function LineEditor({ label, placeholder, value, onChange, readOnly, marks, handOff, className, ref }: LineEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  // The text last handed on or put in: the editor's text as the page has it.
  const handed = useRef(value);
  const latest = useRef(onChange);
  latest.current = onChange;
  const [{ editable, marking }] = useState(() => ({ editable: new Compartment(), marking: new Compartment() }));
  // The first render's, for the editor made once.
  const start = useRef({ value, readOnly, marks, handOff, label, placeholder });

  useLayoutEffect(() => {
    const first = start.current;
    const created = new EditorView({
      parent: host.current!,
      state: EditorState.create({
        doc: withoutLineBreaks(first.value),
        extensions: [
          oneLine,
          Prec.highest(keymap.of([{ key: 'Enter', run: (v) => submitForm(v.dom), shift: (v) => submitForm(v.dom) }])),
          keymap.of([...standardKeymap, ...historyKeymap]),
          history(),
          typedInput(),
          sidewaysSteps(),
          placeholderText(first.placeholder),
          EditorView.contentAttributes.of({ 'aria-label': first.label, 'aria-multiline': 'false' }),
          editable.of(EditorState.readOnly.of(first.readOnly)),
          marking.of(lineMarks(first.marks)),
          EditorView.updateListener.of((update) => {
            if (!update.docChanged || update.transactions.some((t) => t.annotation(fromOutside))) return;
            const text = update.state.doc.toString();
            handed.current = text;
            latest.current(text);
          }),
        ],
      }),
    });
    view.current = created;
    const taken = first.handOff?.current;
    if (first.handOff && taken) {
      first.handOff.current = null;
      created.focus();
      const length = created.state.doc.length;
      const selection = EditorSelection.single(Math.min(taken.anchor, length), Math.min(taken.head, length));
      created.dispatch({ selection, effects: EditorView.scrollIntoView(selection.main, { x: 'nearest' }) });
    }
    // Keys typed before a press that took the focus or the editor away:
    // into the editor while it is there, else into the text it held, handed
    // on at once.
    const release = keepEditorKeysAhead(created, lineKeyOf, (state, gone) => {
      if (!gone) return;
      const text = state.doc.toString();
      handed.current = text;
      latest.current(text);
    });
    return () => {
      if (first.handOff && created.hasFocus) {
        const { anchor, head } = created.state.selection.main;
        first.handOff.current = { anchor, head };
      }
      release();
      view.current = null;
      created.destroy();
    };
  }, [editable, marking]);

  useImperativeHandle(ref, () => view.current!.contentDOM, []);

  // A value from elsewhere (a discard, a save taken in) goes into the editor.
  useEffect(() => {
    const editor = view.current;
    if (!editor || value === handed.current) return;
    handed.current = value;
    editor.dispatch({ changes: changeTo(editor.state.doc.toString(), withoutLineBreaks(value)), annotations: fromOutside.of(true) });
  }, [value]);
  // What the editor was made with or set to last.
  const set = useRef({ readOnly, marks });
  useEffect(() => {
    const editor = view.current;
    if (!editor || (readOnly === set.current.readOnly && marks === set.current.marks)) return;
    const effects = [];
    if (readOnly !== set.current.readOnly) effects.push(editable.reconfigure(EditorState.readOnly.of(readOnly)));
    if (marks !== set.current.marks) effects.push(marking.reconfigure(lineMarks(marks)));
    set.current = { readOnly, marks };
    editor.dispatch({ effects });
  }, [readOnly, marks, editable, marking]);

  return <div ref={host} className={className} />;
}
