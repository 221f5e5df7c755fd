// The only module that touches the shell: its bridge, events, errors and
// the page's stored preferences.
export * from './port';
export * from './errors';
export * from './prefs';
