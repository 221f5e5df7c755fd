import type { Environment, LocalScope, LocalValues, Uuid, Variable } from '../model';
import { call } from './call';

export const listEnvironments = (projectId: Uuid) => call<Environment[]>('list_environments', { projectId });
export const saveEnvironment = (environment: Environment) =>
  call<Environment>('save_environment', { environment });
export const deleteEnvironment = (id: Uuid) => call<null>('delete_environment', { id });

export const getGlobals = () => call<Variable[]>('get_globals');
export const saveGlobals = (variables: Variable[]) => call<Variable[]>('save_globals', { variables });

// ownerId is "" for the globals, else the project's or environment's id.
export const getLocalValues = (scope: LocalScope, ownerId: string) =>
  call<LocalValues>('get_local_values', { scope, ownerId });
// values is the whole map of that owner.
export const saveLocalValues = (scope: LocalScope, ownerId: string, values: LocalValues) =>
  call<LocalValues>('save_local_values', { scope, ownerId, values });
