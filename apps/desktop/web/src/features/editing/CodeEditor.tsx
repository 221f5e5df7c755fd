// The code editor of scripts and bodies: CodeMirror with the page's send
// and save keys ahead of everything else, the JavaScript or JSON language,
// and an optional linter.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import CodeMirror from '@uiw/react-codemirror';
import { EditorView, keymap } from '@codemirror/view';
import { Annotation, Prec } from '@codemirror/state';
import type { EditorState, Extension, Text } from '@codemirror/state';
import { linter } from '@codemirror/lint';
import type { Diagnostic } from '@codemirror/lint';
import { dispatchCommand, useHandOver } from '../../toolkit';
import { useEffectiveTheme } from '../../state';
import type { LintSource } from '../bodies';
import { HAND_ON_MS } from './handOn';
import { editorKeyOf, keepEditorKeysAhead } from './keysAhead';
import { lineBreakOf, withLineFeeds } from './lineBreaks';
import { jsonLanguageOfBodies, scriptLanguage } from './languages';
import { sidewaysSteps } from './sidewaysSteps';
import { typedInput } from './typedInput';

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

// Marks the editor's own putting in of a value given from elsewhere.
const fromOutside = Annotation.define<boolean>();

export function CodeEditor({ label, value, onChange, language, readOnly = false, height = '200px', fill = false, lint }: CodeEditorProps) {
  const theme = useEffectiveTheme();
  // The editor is set up once with a listener that calls the latest change
  // handler: a parent gives a new handler at every render, and setting the
  // editor up again for it would cost a long script's keystroke dearly (and
  // drop the undo history).
  const latest = useRef(onChange);
  latest.current = onChange;
  // The editor owns its text: what it hands on comes back as `value`, and
  // the CodeMirror element is not drawn again for it (that would write the
  // whole text out once more). Only a value from elsewhere (a discard,
  // another save taken in) is put into the editor, by the effect below; the
  // element keeps the text it started with, given with the editor's own
  // line feeds (CodeMirror puts in again a value that differs from its
  // text).
  const [initial] = useState(() => withLineFeeds(value));
  const given = useRef(value);
  given.current = value;
  // The text last handed on or put in: the editor's text as the page has it.
  const handed = useRef(value);
  // The line break of that text, which joins the editor's lines when they
  // are handed on (see lineBreaks).
  const [firstBreak] = useState(() => lineBreakOf(value));
  const lineBreak = useRef(firstBreak);
  const textOf = useCallback((doc: Text) => doc.sliceString(0, doc.length, lineBreak.current), []);
  const view = useRef<EditorView | null>(null);
  // Set while typing has not been handed on yet.
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);
  const handOn = useCallback(() => {
    const editor = view.current;
    if (pending.current === null || !editor) return;
    clearTimeout(pending.current);
    pending.current = null;
    const text = textOf(editor.state.doc);
    if (text === handed.current) return;
    handed.current = text;
    latest.current(text);
  }, [textOf]);
  const typed = useCallback(() => {
    if (pending.current !== null) clearTimeout(pending.current);
    pending.current = setTimeout(handOn, HAND_ON_MS);
  }, [handOn]);
  // A value from elsewhere replaces typing not handed on yet; what gives one
  // (taking in another's save, say) has every editor hand over first.
  const put = useCallback((text: string) => {
    const editor = view.current;
    if (!editor || text === handed.current) return;
    handed.current = text;
    lineBreak.current = lineBreakOf(text);
    if (pending.current !== null) clearTimeout(pending.current);
    pending.current = null;
    editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text }, annotations: fromOutside.of(true) });
  }, []);
  useEffect(() => put(value), [value, put]);
  useHandOver(handOn);
  useEffect(() => handOn, [handOn]);
  // Keys typed before a press that took the focus or the editor away
  // (see keysAhead): into the editor while it is there, else into the
  // text it held, and handed on at once, as the press may read them.
  const keyTyped = useCallback(
    (state: EditorState, gone: boolean) => {
      if (!gone) {
        handOn();
        return;
      }
      const text = textOf(state.doc);
      handed.current = text;
      latest.current(text);
    },
    [handOn, textOf],
  );
  const release = useRef<(() => void) | null>(null);
  // A layout effect: the editor's element is still in the page, with the
  // focus, when a press takes the view away.
  useLayoutEffect(() => () => release.current?.(), []);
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
        if (update.docChanged && !update.transactions.some((t) => t.annotation(fromOutside))) typed();
      }),
      EditorView.domEventHandlers({ blur: () => void handOn() }),
      sidewaysSteps(),
      typedInput(),
    ];
    if (language === 'javascript') list.push(scriptLanguage());
    else if (language === 'json') list.push(jsonLanguageOfBodies());
    if (lint) {
      list.push(
        linter((v) => lint(v.state.doc.toString()).map((p): Diagnostic => ({ from: p.from, to: p.to, message: p.message, severity: 'error' })), {
          delay: LINT_DELAY_MS,
        }),
      );
    }
    return list;
  }, [label, language, lint, typed, handOn]);
  const editor = useMemo(
    () => (
      <CodeMirror
        value={initial}
        onCreateEditor={(created) => {
          view.current = created;
          release.current?.();
          release.current = keepEditorKeysAhead(created, editorKeyOf, keyTyped);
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
    [initial, put, keyTyped, extensions, theme, readOnly, fill, height],
  );
  return <div className={fill ? 'code-editor code-editor-fill' : 'code-editor'}>{editor}</div>;
}
