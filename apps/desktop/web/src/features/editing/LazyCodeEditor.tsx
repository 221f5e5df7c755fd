// The code editors as the views use them. CodeMirror with its languages,
// lint and completion is a chunk of its own (./editors), loaded when an
// editor is first shown, or ahead of that with the views of tabs. Until it
// is there, the code editor's frame holds its place at the editor's size,
// and a view shows the line editor's stand-in.

import type { ReactNode } from 'react';
import { chunk, useChunk } from '../../toolkit';
import type { CodeEditorProps } from './CodeEditor';
import type { LineEditorProps } from './LineEditor';

const editors = chunk(() => import('./editors'));

export function loadCodeEditor(): Promise<unknown> {
  return editors.load();
}

export function CodeEditor(props: CodeEditorProps) {
  const loaded = useChunk(editors);
  if (loaded) return <loaded.CodeEditor {...props} />;
  const { fill = false, height = '200px' } = props;
  return (
    <div className={fill ? 'code-editor code-editor-fill' : 'code-editor'} aria-busy="true">
      <div style={fill ? undefined : { height }} />
    </div>
  );
}

export function LineEditor({ fallback, ...props }: LineEditorProps & { fallback: ReactNode }) {
  const loaded = useChunk(editors);
  return loaded ? <loaded.LineEditor {...props} /> : fallback;
}
