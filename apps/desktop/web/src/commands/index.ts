// The core's 56 commands and 4 events: the interface's only way to the core.
export * from './app';
export * from './projects';
export * from './environments';
export * from './requests';
export * from './interchange';
export * from './account';
export * from './workspaces';
export * from './sync';
export * from './suites';
export * from './events';
export * from './subscriptions';
export { errorMessage, hasErrorCode } from '../platform';
export type { CommandError } from '../platform';
