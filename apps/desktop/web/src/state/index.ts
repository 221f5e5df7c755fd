// The interface's stores, one per concern.
export * from './theme';
export * from './layout';
export * from './projects';
export * from './tabs';
export * from './account';
export * from './workspaces';
export * from './environments';
export * from './derived';
export * from './sync';
