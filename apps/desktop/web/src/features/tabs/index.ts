export { TabBar, tabTitle } from './TabBar';
export type { TabBarProps } from './TabBar';
export { closeActiveTab, closeTab, dirtyTabCount, mayClose } from './closing';
