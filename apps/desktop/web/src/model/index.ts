// The records exchanged with the core, in one place, and the pure
// operations over them.
export type * from './document';
export type * from './run';
export type * from './server';
export type * from './payloads';
export * from './items';
export * from './outcome';
export * from './uuid';
