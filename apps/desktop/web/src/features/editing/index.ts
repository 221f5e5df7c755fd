// The editing pieces the request editor, the response viewer and the
// settings views share.
export { TabStrip } from './TabStrip';
export type { TabDescriptor, TabStripProps } from './TabStrip';
export { CodeEditor, LineEditor, loadCodeEditor } from './LazyCodeEditor';
export { HAND_ON_MS } from './handOn';
export type { CodeEditorProps } from './CodeEditor';
export type { LineEditorProps, LineSelection } from './LineEditor';
export type { LineMark, MarksOf } from './lineMarks';
export { KeyValueTable, baseName, emptyRow } from './KeyValueTable';
export type { KeyValueTableProps } from './KeyValueTable';
export { AuthEditor, emptyAuth } from './AuthEditor';
export type { AuthEditorProps } from './AuthEditor';
export { HELD_TEXT, MarkdownEditor, PREVIEW_CUT_NOTE, PREVIEW_SOURCE_MOST, RENDER_DELAY_MS } from './MarkdownEditor';
export type { MarkdownEditorProps } from './MarkdownEditor';
export { OpenDocsButton } from './OpenDocsButton';
export type { OpenDocsButtonProps } from './OpenDocsButton';
export { ChangedNotice, CHANGED_ELSEWHERE } from './ChangedNotice';
export type { ChangedNoticeProps } from './ChangedNotice';
