// The only module that touches the shell: its bridge, events, errors and
// the page's stored preferences.
export * from './port';
export type * from './shellOperations';
export * from './errors';
export * from './prefs';
