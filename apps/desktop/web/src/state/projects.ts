// The interface's one source of truth for projects: the sorted summaries,
// the selected project, and a cache of whole documents. Edits change the
// cache at once and are then saved whole; a failed save brings the document
// back.

import { create } from 'zustand';
import { createProject, deleteProject, getProject, hasErrorCode, listProjects, saveProject, saveProjects } from '../commands';
import { errorMessage, readActiveProjectId, writeActiveProjectId } from '../platform';
import { duplicateRequestItem, findItem, insertAfter, insertItem, newFolderItem, newRequestItem, planCrossProjectMove } from '../model';
import type { Item, Project, ProjectSummary } from '../model';

export const NOT_LOADED = 'This project is not loaded';
export const CANNOT_MOVE_THERE = 'The item could not be moved there';

export interface ProjectsState {
  summaries: ProjectSummary[];
  projects: Record<string, Project>;
  currentId: string | null;
  loaded: boolean;
  error: string | null;
  // Documents on their way from the core, by project id: an open of one
  // waits for that read instead of reading the document again.
  reading: Record<string, Promise<Project>>;
  // The loading at start, once it has begun.
  starting: Promise<void> | null;
  loadSummaries: () => Promise<void>;
  // The summaries at start, once per page (later calls wait for the first),
  // with the document of the stored selection read alongside: the project
  // shown at start is most often that one, and its tree then waits for one
  // round trip to the core instead of two in a row.
  loadAtStart: () => Promise<void>;
  select: (id: string | null) => void;
  open: (id: string) => Promise<Project | null>;
  // `open` of many at once: their documents come into the cache together,
  // where one at a time each would copy the cache (and run every view's
  // selectors) again. A failure is set as the error; its entry is null.
  openAll: (ids: string[]) => Promise<(Project | null)[]>;
  refresh: (id: string) => Promise<Project | null>;
  invalidate: (id: string | null) => void;
  create: (name: string) => Promise<Project | null>;
  remove: (id: string) => Promise<boolean>;
  update: (id: string, change: (project: Project) => Project) => Promise<Project | null>;
  moveToProject: (sourceId: string, itemId: string, targetId: string, targetFolderId: string | null) => Promise<boolean>;
  add: (project: Project) => void;
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

// By name, ignoring case and accents; equal names by id in plain text order.
export function sortSummaries(summaries: ProjectSummary[]): ProjectSummary[] {
  return [...summaries].sort((a, b) => collator.compare(a.name, b.name) || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
}

// The current selection, else the stored one; one that is not listed gives
// way to the smallest id (the oldest project, ids being time-ordered).
function chooseSelection(current: string | null, summaries: ProjectSummary[]): string | null {
  const wanted = current ?? readActiveProjectId();
  if (wanted !== null && summaries.some((s) => s.id === wanted)) return wanted;
  let smallest: string | null = null;
  for (const s of summaries) if (smallest === null || s.id < smallest) smallest = s.id;
  return smallest;
}

function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const { [key]: _, ...rest } = map;
  return rest;
}

export function createProjectsStore() {
  return create<ProjectsState>()((set, get) => {
    const cache = (project: Project) => set((s) => ({ projects: { ...s.projects, [project.id]: project } }));
    const fail = (failure: unknown) => set({ error: errorMessage(failure) });

    const read = (id: string): Promise<Project> => {
      const pending = get().reading[id];
      if (pending) return pending;
      const reading = getProject(id);
      set((s) => ({ reading: { ...s.reading, [id]: reading } }));
      const done = () => {
        if (get().reading[id] === reading) set((s) => ({ reading: without(s.reading, id) }));
      };
      reading.then(done, done);
      return reading;
    };

    // After a failed save: the document this save put in the cache goes back
    // to the one it replaced. When another edit has replaced it since, the
    // newer document stays and is read again from the core, which knows
    // which of the saves it kept.
    const restore = (id: string, ours: Project, before: Project) => {
      if (get().projects[id] === ours) cache(before);
      else if (get().projects[id]) void get().refresh(id);
    };
    // After a successful save: the stored document replaces the one this
    // save put there, never a newer edit whose own save is on its way.
    const settle = (id: string, ours: Project, stored: Project) => {
      if (get().projects[id] === ours) cache(stored);
    };

    return {
      summaries: [],
      projects: {},
      currentId: null,
      loaded: false,
      error: null,
      reading: {},
      starting: null,

      loadAtStart() {
        const started = get().starting;
        if (started) return started;
        const starting = get().loadSummaries();
        set({ starting });
        // A stored project that is gone is not listed, so never selected,
        // and its failed read goes unreported.
        const stored = readActiveProjectId();
        if (stored !== null) {
          read(stored).then(
            (project) => {
              if (!get().projects[stored]) cache(project);
            },
            () => {},
          );
        }
        return starting;
      },

      async loadSummaries() {
        const before = new Set(get().summaries.map((s) => s.id));
        let answer: ProjectSummary[];
        try {
          answer = await listProjects();
        } catch (failure) {
          set({ loaded: true, error: errorMessage(failure) });
          return;
        }
        const listed = new Set(answer.map((s) => s.id));
        // Projects added while the list was on its way are not lost.
        const added = get().summaries.filter((s) => !before.has(s.id) && !listed.has(s.id));
        const summaries = sortSummaries([...answer, ...added]);
        const currentId = chooseSelection(get().currentId, summaries);
        writeActiveProjectId(currentId);
        set({ summaries, currentId, loaded: true, error: null });
      },

      select(id) {
        writeActiveProjectId(id);
        set({ currentId: id });
      },

      async open(id) {
        const cached = get().projects[id];
        if (cached) return cached;
        try {
          const project = await read(id);
          cache(project);
          return project;
        } catch (failure) {
          fail(failure);
          return null;
        }
      },

      async openAll(ids) {
        const wanted = [...new Set(ids.filter((id) => !get().projects[id]))];
        const answers = await Promise.allSettled(wanted.map((id) => get().reading[id] ?? getProject(id)));
        const read: Record<string, Project> = {};
        let failed: PromiseRejectedResult | null = null;
        for (const [i, answer] of answers.entries()) {
          if (answer.status === 'fulfilled') read[wanted[i]!] = answer.value;
          else failed = answer;
        }
        const error = failed ? { error: errorMessage(failed.reason) } : {};
        // A copy cached while these were read (opened, then edited) is newer
        // than the one read here, and stays.
        const fresh = (s: ProjectsState) => Object.fromEntries(Object.entries(read).filter(([id]) => !s.projects[id]));
        if (wanted.length > 0) set((s) => ({ projects: { ...s.projects, ...fresh(s) }, ...error }));
        const { projects } = get();
        return ids.map((id) => projects[id] ?? null);
      },

      async refresh(id) {
        try {
          const project = await getProject(id);
          cache(project);
          return project;
        } catch (failure) {
          set((s) => ({ projects: without(s.projects, id) }));
          // A project that vanished (through sync, say) needs no error line.
          if (!hasErrorCode(failure, 'notFound')) fail(failure);
          return null;
        }
      },

      invalidate(id) {
        set((s) => {
          const kept = id === null ? undefined : s.projects[id];
          return { projects: kept && id !== null ? { [id]: kept } : {} };
        });
      },

      async create(name) {
        try {
          const project = await createProject(name);
          get().add(project);
          get().select(project.id);
          return project;
        } catch (failure) {
          fail(failure);
          return null;
        }
      },

      async remove(id) {
        try {
          await deleteProject(id);
        } catch (failure) {
          fail(failure);
          return false;
        }
        const summaries = get().summaries.filter((s) => s.id !== id);
        set((s) => ({ projects: without(s.projects, id), summaries }));
        if (get().currentId === id) get().select(summaries[0]?.id ?? null);
        return true;
      },

      async update(id, change) {
        const before = get().projects[id];
        if (!before) {
          set({ error: NOT_LOADED });
          return null;
        }
        const ours = change(before);
        cache(ours);
        try {
          const stored = await saveProject(ours);
          settle(id, ours, stored);
          set((s) => ({
            summaries: s.summaries.map((summary) => (summary.id === id ? { ...summary, name: stored.name } : summary)),
            error: null,
          }));
          return stored;
        } catch (failure) {
          restore(id, ours, before);
          fail(failure);
          return null;
        }
      },

      async moveToProject(sourceId, itemId, targetId, targetFolderId) {
        const sourceBefore = get().projects[sourceId];
        if (!sourceBefore) {
          set({ error: NOT_LOADED });
          return false;
        }
        const targetBefore = await get().refresh(targetId);
        if (!targetBefore) return false;
        // The source may have changed while the target was read.
        const source = get().projects[sourceId] ?? sourceBefore;
        const plan = planCrossProjectMove(source, targetBefore, itemId, targetFolderId);
        if (!plan) {
          set({ error: CANNOT_MOVE_THERE });
          return false;
        }
        cache(plan.source);
        cache(plan.target);
        try {
          const [storedSource, storedTarget] = await saveProjects([plan.source, plan.target]);
          settle(sourceId, plan.source, storedSource ?? plan.source);
          settle(targetId, plan.target, storedTarget ?? plan.target);
          set({ error: null });
          return true;
        } catch (failure) {
          restore(sourceId, plan.source, source);
          restore(targetId, plan.target, targetBefore);
          fail(failure);
          return false;
        }
      },

      add(project) {
        cache(project);
        set((s) =>
          s.summaries.some((summary) => summary.id === project.id)
            ? {}
            : { summaries: [...s.summaries, { id: project.id, name: project.name, workspaceId: null }] },
        );
      },
    };
  });
}

export type ProjectsStore = ReturnType<typeof createProjectsStore>;

export const useProjectsStore = createProjectsStore();

export const selectSummary = (id: string | null) => (s: Pick<ProjectsState, 'summaries'>) =>
  id === null ? undefined : s.summaries.find((summary) => summary.id === id);

export type NewItemKind = 'request' | 'folder';

// Adds "New request" or "New folder" at the end of the parent (null: the
// root); the new item as stored, or null.
export async function addItem(
  store: ProjectsStore,
  projectId: string,
  parentId: string | null,
  kind: NewItemKind,
): Promise<Item | null> {
  if (!(await store.getState().open(projectId))) return null;
  const item = kind === 'request' ? newRequestItem('New request') : newFolderItem('New folder');
  const stored = await store.getState().update(projectId, (p) => insertItem(p, parentId, item));
  return (stored && findItem(stored, item.id)) ?? null;
}

// A copy directly below the request; the copy as stored, or null.
export async function duplicateItem(store: ProjectsStore, projectId: string, requestId: string): Promise<Item | null> {
  const project = await store.getState().open(projectId);
  const original = project && findItem(project, requestId);
  if (!original || original.type !== 'request') return null;
  const copy = duplicateRequestItem(original);
  const stored = await store.getState().update(projectId, (p) => insertAfter(p, requestId, copy));
  return (stored && findItem(stored, copy.id)) ?? null;
}
