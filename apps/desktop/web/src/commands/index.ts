// The core's 56 commands and 4 events, as the contract declares them: the
// interface's only way to the core.
export * from '../contract';
export * from './requests';
export * from './subscriptions';
export { errorMessage, hasErrorCode } from '../platform';
export type { CommandError } from '../platform';
