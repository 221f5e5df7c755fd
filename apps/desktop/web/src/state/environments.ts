// The current project's environments, the globals and the active
// environment, which each project remembers across restarts.

import { create } from 'zustand';
import { deleteEnvironment, getGlobals, listEnvironments, saveEnvironment, saveGlobals } from '../commands';
import { errorMessage, readActiveEnvironments, takeLegacyActiveEnvironmentId, writeActiveEnvironments } from '../platform';
import type { Environment, Variable } from '../model';

export interface EnvironmentsState {
  projectId: string | null;
  environments: Environment[];
  globals: Variable[];
  activeId: string | null;
  // An environment the environments view is asked to open.
  editing: string | null;
  error: string | null;
  load: (projectId: string | null) => Promise<void>;
  save: (environment: Environment) => Promise<Environment>;
  remove: (id: string) => Promise<void>;
  setActive: (id: string | null) => void;
  requestEdit: (id: string) => void;
  clearEditRequest: () => void;
  saveGlobals: (variables: Variable[]) => Promise<Variable[]>;
}

function rememberActive(projectId: string, id: string | null): void {
  const byProject = readActiveEnvironments();
  if (id === null) delete byProject[projectId];
  else byProject[projectId] = id;
  writeActiveEnvironments(byProject);
}

// The project's remembered environment when it still exists; else, for a
// project that remembers none, the single id older versions kept (which is
// read once and then gone). The outcome is remembered for the project.
export function restoreActive(projectId: string, environments: Environment[]): string | null {
  const valid = (id: string | null | undefined): id is string => !!id && environments.some((e) => e.id === id);
  const remembered = readActiveEnvironments()[projectId];
  const legacy = takeLegacyActiveEnvironmentId();
  let active: string | null = null;
  if (valid(remembered)) active = remembered;
  else if (remembered === undefined && valid(legacy)) active = legacy;
  rememberActive(projectId, active);
  return active;
}

export function createEnvironmentsStore() {
  return create<EnvironmentsState>()((set, get) => ({
    projectId: null,
    environments: [],
    globals: [],
    activeId: null,
    editing: null,
    error: null,

    async load(projectId) {
      if (get().projectId !== projectId) set({ projectId, environments: [], activeId: null });
      try {
        const [environments, globals] = await Promise.all([projectId === null ? Promise.resolve([]) : listEnvironments(projectId), getGlobals()]);
        if (get().projectId !== projectId) return;
        set({ environments, globals, activeId: projectId === null ? null : restoreActive(projectId, environments), error: null });
      } catch (failure) {
        if (get().projectId === projectId) set({ error: errorMessage(failure) });
      }
    },

    async save(environment) {
      const stored = await saveEnvironment(environment);
      set((s) => {
        if (stored.projectId !== s.projectId) return {};
        const at = s.environments.findIndex((e) => e.id === stored.id);
        const environments = at < 0 ? [...s.environments, stored] : s.environments.map((e, i) => (i === at ? stored : e));
        return { environments };
      });
      return stored;
    },

    async remove(id) {
      await deleteEnvironment(id);
      set((s) => {
        const wasActive = s.activeId === id;
        if (wasActive && s.projectId !== null) rememberActive(s.projectId, null);
        return { environments: s.environments.filter((e) => e.id !== id), ...(wasActive ? { activeId: null } : {}) };
      });
    },

    setActive(id) {
      const { projectId } = get();
      if (projectId !== null) rememberActive(projectId, id);
      set({ activeId: id });
    },

    requestEdit: (id) => set({ editing: id }),
    clearEditRequest: () => set({ editing: null }),

    async saveGlobals(variables) {
      const globals = await saveGlobals(variables);
      set({ globals });
      return globals;
    },
  }));
}

export type EnvironmentsStore = ReturnType<typeof createEnvironmentsStore>;

export const useEnvironmentsStore = createEnvironmentsStore();

export const selectActiveEnvironment = (s: Pick<EnvironmentsState, 'environments' | 'activeId'>): Environment | undefined =>
  s.activeId === null ? undefined : s.environments.find((e) => e.id === s.activeId);
