export { SuitesView } from './SuitesView';
export type { SuitesViewProps } from './SuitesView';
