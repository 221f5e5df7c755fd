// The shared pieces every view stands on.
export * from './platform';
export * from './commandBus';
export * from './menus';
export * from './dialogs';
export * from './confirmations';
export * from './panes';
export { SplitPane } from './SplitPane';
export type { SplitPaneProps } from './SplitPane';
export { Sheet } from './Sheet';
export { NameSheet } from './NameSheet';
export { ConfirmButton } from './ConfirmButton';
export * from './icons';
export * from './keys';
export * from './window';
export { MethodBadge, methodLabel } from './MethodBadge';
export { IconButton } from './IconButton';
export * from './scrollView';
export * from './marks';
