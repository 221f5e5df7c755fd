// The code editors, a chunk of their own (see LazyCodeEditor): CodeMirror
// with its languages, lint and completion.
export { CodeEditor } from './CodeEditor';
export { LineEditor } from './LineEditor';
