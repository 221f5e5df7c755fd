// The code editor as the views use it. CodeMirror with its languages, lint
// and completion is a chunk of its own (./CodeEditor), loaded when an editor
// is first shown, or ahead of that with the views of tabs. Until it is
// there, the editor's frame holds its place at the editor's size.

import { chunk, useChunk } from '../../toolkit';
import type { CodeEditorProps } from './CodeEditor';

const editor = chunk(() => import('./CodeEditor'));

export function loadCodeEditor(): Promise<unknown> {
  return editor.load();
}

export function CodeEditor(props: CodeEditorProps) {
  const loaded = useChunk(editor);
  if (loaded) return <loaded.CodeEditor {...props} />;
  const { fill = false, height = '200px' } = props;
  return (
    <div className={fill ? 'code-editor code-editor-fill' : 'code-editor'} aria-busy="true">
      <div style={fill ? undefined : { height }} />
    </div>
  );
}
