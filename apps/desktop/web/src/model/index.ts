// The records exchanged with the core (their types come from the contract,
// written from the core's declarations), the page's own names for parts of
// them, and the pure operations over them.
export type * from '../contract';
export type * from './names';
export * from './items';
export * from './outcome';
export * from './uuid';
