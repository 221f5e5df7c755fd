// The code editor of scripts and bodies. CodeMirror is most of the page's
// script, and no view of the first screen has an editor: its code is
// fetched when an editor is first drawn, or ahead of that through
// CodeEditor.preload (see CodeMirrorEditor for the editor itself).

import { deferred } from '../../toolkit';
import type { LintSource } from '../bodies';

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

export const CodeEditor = deferred<CodeEditorProps>(() => import('./CodeMirrorEditor').then((m) => m.CodeMirrorEditor));
