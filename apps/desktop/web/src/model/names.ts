// The page's own names for parts of the records of the contract.

import type { PreparedRequest, RunOptions } from '../contract';

// [name, value]; repeated and empty names are kept as sent or received.
export type HeaderPair = PreparedRequest['headers'][number];

// One data row of a run: column name to text.
export type DataRow = RunOptions['data'][number];

// Variable key to current value.
export type LocalValues = Record<string, string>;

// The roles the page offers; the core passes any role the server names.
export type WorkspaceRole = 'owner' | 'editor' | 'viewer';
