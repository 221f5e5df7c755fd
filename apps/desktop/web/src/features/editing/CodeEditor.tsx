// The code editor of scripts and bodies: CodeMirror with the page's send
// and save keys ahead of everything else, the JavaScript or JSON language,
// and an optional linter.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import CodeMirror from '@uiw/react-codemirror';
import { EditorView, keymap } from '@codemirror/view';
import { Prec } from '@codemirror/state';
import type { ChangeSet, Extension, Text } from '@codemirror/state';
import { json } from '@codemirror/lang-json';
import { linter } from '@codemirror/lint';
import type { Diagnostic } from '@codemirror/lint';
import { dispatchCommand } from '../../toolkit';
import { useEffectiveTheme } from '../../state';
import type { LintSource } from '../bodies';
import { scriptLanguage } from './scriptLanguage';

export type EditorLanguage = 'javascript' | 'json' | 'text';

export interface CodeEditorProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
  // Anything but javascript or json is plain text.
  language: string;
  readOnly?: boolean;
  height?: string;
  fill?: boolean;
  lint?: LintSource;
}

const LINT_DELAY_MS = 250;

const commandKeys = Prec.highest(
  keymap.of([
    { key: 'Mod-Enter', run: () => (dispatchCommand('send'), true), preventDefault: true },
    { key: 'Mod-s', run: () => (dispatchCommand('save'), true), preventDefault: true },
  ]),
);

const SETUP = { lineNumbers: true, foldGutter: false };

// A document's text after its changes, made from the text before them:
// the parts between the changes are sliced out of it, not written out of
// the document again (which, for a long script, costs milliseconds at every
// key).
function textAfter(before: string, changes: ChangeSet): string {
  let text = '';
  let at = 0;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    text += before.slice(at, fromA) + inserted.toString();
    at = toA;
  });
  return text + before.slice(at);
}

export function CodeEditor({ label, value, onChange, language, readOnly = false, height = '200px', fill = false, lint }: CodeEditorProps) {
  const theme = useEffectiveTheme();
  // The editor is set up once with a listener that calls the latest change
  // handler: a parent gives a new handler at every render, and setting the
  // editor up again for it would cost a long script's keystroke dearly (and
  // drop the undo history).
  const latest = useRef(onChange);
  latest.current = onChange;
  // The editor owns its text: what it reports comes back as `value`, and
  // the CodeMirror element is not drawn again for it (that would write the
  // whole text out once more at every key). Only a value from elsewhere (a
  // discard, another save taken in) is put into the editor, by the effect
  // below; the element keeps the text it started with.
  const [initial] = useState(value);
  const given = useRef(value);
  given.current = value;
  // The text the editor holds, as far as the page knows.
  const held = useRef(value);
  const view = useRef<EditorView | null>(null);
  // The text of one document of the editor, to make the next one's from.
  const written = useRef<{ doc: Text; text: string } | null>(null);
  const changed = useCallback((text: string) => {
    if (text === held.current) return;
    held.current = text;
    latest.current(text);
  }, []);
  const put = useCallback((text: string) => {
    const editor = view.current;
    if (!editor || text === held.current) return;
    held.current = text;
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
  }, []);
  useEffect(() => put(value), [value, put]);
  const extensions = useMemo(() => {
    // A tab stop of its own, read-only too: the editor's scroller is then
    // reachable from the keyboard (the editable text alone is not counted).
    // Changes are heard by a listener of its own rather than through the
    // component's onChange, which keeps a timer firing every millisecond
    // while typing goes on and for 200 ms after, to hold back values given
    // from outside meanwhile (this editor puts those in itself, above).
    const list: Extension[] = [
      commandKeys,
      EditorView.contentAttributes.of({ 'aria-label': label, tabindex: '0' }),
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        const before = written.current?.doc === update.startState.doc ? written.current.text : update.startState.doc.toString();
        const text = textAfter(before, update.changes);
        written.current = { doc: update.state.doc, text };
        changed(text);
      }),
    ];
    if (language === 'javascript') list.push(scriptLanguage());
    else if (language === 'json') list.push(json());
    if (lint) {
      list.push(
        linter((v) => lint(v.state.doc.toString()).map((p): Diagnostic => ({ from: p.from, to: p.to, message: p.message, severity: 'error' })), {
          delay: LINT_DELAY_MS,
        }),
      );
    }
    return list;
  }, [label, language, lint, changed]);
  const editor = useMemo(
    () => (
      <CodeMirror
        value={initial}
        onCreateEditor={(created) => {
          view.current = created;
          // A value given while the editor was being made.
          put(given.current);
        }}
        extensions={extensions}
        basicSetup={SETUP}
        theme={theme}
        readOnly={readOnly}
        height={fill ? '100%' : height}
      />
    ),
    [initial, put, extensions, theme, readOnly, fill, height],
  );
  return <div className={fill ? 'code-editor code-editor-fill' : 'code-editor'}>{editor}</div>;
}
