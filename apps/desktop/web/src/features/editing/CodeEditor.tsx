// The code editor of scripts and bodies: CodeMirror with the page's send
// and save keys ahead of everything else, the JavaScript or JSON language,
// and an optional linter.

import { useCallback, useMemo, useRef } from 'react';
import CodeMirror from '@uiw/react-codemirror';
import { EditorView, keymap } from '@codemirror/view';
import { Prec } from '@codemirror/state';
import type { Extension } from '@codemirror/state';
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

export function CodeEditor({ label, value, onChange, language, readOnly = false, height = '200px', fill = false, lint }: CodeEditorProps) {
  const theme = useEffectiveTheme();
  // The editor is configured again whenever the change handler it is given
  // is another function: for a long script that is most of a keystroke's
  // cost (and it drops the undo history). It gets one handler for its life,
  // which calls the latest.
  const latest = useRef(onChange);
  latest.current = onChange;
  const changed = useCallback((text: string) => latest.current(text), []);
  const extensions = useMemo(() => {
    // A tab stop of its own, read-only too: the editor's scroller is then
    // reachable from the keyboard (the editable text alone is not counted).
    const list: Extension[] = [commandKeys, EditorView.contentAttributes.of({ 'aria-label': label, tabindex: '0' })];
    if (language === 'javascript') list.push(scriptLanguage());
    else if (language === 'json') list.push(json());
    if (lint) {
      list.push(
        linter((view) => lint(view.state.doc.toString()).map((p): Diagnostic => ({ from: p.from, to: p.to, message: p.message, severity: 'error' })), {
          delay: LINT_DELAY_MS,
        }),
      );
    }
    return list;
  }, [label, language, lint]);
  return (
    <div className={fill ? 'code-editor code-editor-fill' : 'code-editor'}>
      <CodeMirror
        value={value}
        onChange={changed}
        extensions={extensions}
        basicSetup={SETUP}
        theme={theme}
        readOnly={readOnly}
        height={fill ? '100%' : height}
      />
    </div>
  );
}
