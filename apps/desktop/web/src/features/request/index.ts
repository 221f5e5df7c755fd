// The request editor: the view of a request tab.
export { RequestEditor, sendTab, METHODS } from './RequestEditor';
export type { RequestEditorProps } from './RequestEditor';
export { readParams, writeParams } from './params';
export { splitUrl, definedNames } from './variableMarks';
export { defaultSection } from './defaultSection';
export { switchBodyMode } from './bodyModes';
export { SNIPPET_CUT, SNIPPET_DELAY_MS, SNIPPET_SHOWN } from './CodePanel';
