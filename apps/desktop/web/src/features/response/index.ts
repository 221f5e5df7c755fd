// The response viewer and the examples list.
export { ResponseViewer } from './ResponseViewer';
export type { ResponseViewerProps } from './ResponseViewer';
export { ExamplesList } from './ExamplesList';
export type { ExamplesListProps } from './ExamplesList';
export { CodeView } from './CodeView';
export { statusClass, formatSize } from './derive';
