// The response viewer and the examples list.
export { ResponseViewer } from './ResponseViewer';
export type { ResponseViewerProps } from './ResponseViewer';
export { ExamplesList } from './ExamplesList';
export type { ExamplesListProps } from './ExamplesList';
export { CodeView } from './CodeView';
export { textLines, prettyLines } from './codeLines';
export type { CodeLines } from './codeLines';
export { statusClass, formatSize } from './derive';
