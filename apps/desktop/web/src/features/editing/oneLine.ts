// A code editor that stands for a text input of one line: the engine's
// <input> drops the line breaks of a text put in (pasted, dropped, set),
// and Enter in it submits its form.

import { EditorSelection, EditorState, Transaction } from '@codemirror/state';

// The text with its line breaks dropped, as an input holds it.
export const withoutLineBreaks = (text: string): string => (/[\r\n]/.test(text) ? text.replace(/[\r\n]/g, '') : text);

// Every change that would make more than one line puts in its text without
// the line breaks; the caret and the selection stay where they would be in
// the text put in.
export const oneLine = EditorState.transactionFilter.of((tr) => {
  if (!tr.docChanged || tr.newDoc.lines === 1) return tr;
  const changes: { from: number; to: number; insert: string }[] = [];
  tr.changes.iterChanges((from, to, _fromB, _toB, inserted) => changes.push({ from, to, insert: inserted.sliceString(0, inserted.length, '') }));
  // The document the editor starts from is one line: every break of the
  // new one was put in, and each moves what follows it by one.
  const doc = tr.newDoc;
  const flat = (pos: number) => pos - (doc.lineAt(pos).number - 1);
  const selection = tr.selection && EditorSelection.create(tr.selection.ranges.map((r) => EditorSelection.range(flat(r.anchor), flat(r.head))), tr.selection.mainIndex);
  return { changes, selection, effects: tr.effects, scrollIntoView: tr.scrollIntoView, userEvent: tr.annotation(Transaction.userEvent) };
});

// What Enter does in a field of one line: the form's default button is
// clicked, unless it is disabled; a form without one is submitted.
export function submitForm(element: HTMLElement): boolean {
  const form = element.closest('form');
  if (!form) return true;
  const button = Array.from(form.elements).find((e): e is HTMLButtonElement | HTMLInputElement => (e instanceof HTMLButtonElement || e instanceof HTMLInputElement) && e.type === 'submit');
  if (!button) form.requestSubmit();
  else if (!button.disabled) button.click();
  return true;
}
