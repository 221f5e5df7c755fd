// The records exchanged with the core, in one place.
export type * from './document';
export type * from './run';
export type * from './server';
export type * from './payloads';
