export { ProjectTree } from './ProjectTree';
export type { ProjectTreeProps } from './ProjectTree';
export { ProjectSwitcher } from './ProjectSwitcher';
export type { ProjectSwitcherProps } from './ProjectSwitcher';
export { MoveItemSheet } from './MoveItemSheet';
export type { MoveItemSheetProps } from './MoveItemSheet';
