// The interface's stores, one per concern.
export * from './theme';
export * from './layout';
