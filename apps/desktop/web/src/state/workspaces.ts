// The signed-in user's workspaces and roles, and what follows from them:
// which projects are read-only, and where a project or an item may go.

import { create } from 'zustand';
import { listWorkspaces } from '../commands';
import { errorMessage } from '../platform';
import type { ProjectSummary, Workspace } from '../model';

export interface WorkspacesState {
  workspaces: Workspace[];
  error: string | null;
  load: () => Promise<void>;
}

// Same length, and the same id, name and role at every position.
function sameList(a: Workspace[], b: Workspace[]): boolean {
  return a.length === b.length && a.every((w, i) => w.id === b[i]!.id && w.name === b[i]!.name && w.role === b[i]!.role);
}

export function createWorkspacesStore() {
  return create<WorkspacesState>()((set, get) => ({
    workspaces: [],
    error: null,
    // An unchanged answer keeps the list object, so views depending on it
    // are not drawn again. Concurrent loads: the last answer wins.
    async load() {
      try {
        const answer = await listWorkspaces();
        set({ workspaces: sameList(get().workspaces, answer) ? get().workspaces : answer, error: null });
      } catch (failure) {
        set({ error: errorMessage(failure) });
      }
    },
  }));
}

export type WorkspacesStore = ReturnType<typeof createWorkspacesStore>;

export const useWorkspacesStore = createWorkspacesStore();

// A viewer of the project's workspace may only look. A local project, or
// one whose workspace is not listed (access lost, say), is writable.
export function isReadOnly(summaries: ProjectSummary[], workspaces: Workspace[], projectId: string | null): boolean {
  const workspaceId = projectId === null ? null : (summaries.find((s) => s.id === projectId)?.workspaceId ?? null);
  if (workspaceId === null) return false;
  return workspaces.find((w) => w.id === workspaceId)?.role === 'viewer';
}

export const writableWorkspaces = (workspaces: Workspace[]): Workspace[] =>
  workspaces.filter((w) => w.role === 'owner' || w.role === 'editor');

export interface MoveTarget {
  // null: this computer.
  workspaceId: string | null;
  label: string;
}

export const LOCAL_TARGET_LABEL = 'Local (this computer only)';

export interface MoveContext {
  signedIn: boolean;
  projectId: string | null;
  summaries: ProjectSummary[];
  workspaces: Workspace[];
}

// Where the current project may be moved: none signed out, for a read-only
// project or without one; else back to this computer (for a shared one)
// and every other writable workspace.
export function moveTargets({ signedIn, projectId, summaries, workspaces }: MoveContext): MoveTarget[] {
  if (!signedIn || projectId === null || isReadOnly(summaries, workspaces, projectId)) return [];
  const own = summaries.find((s) => s.id === projectId)?.workspaceId ?? null;
  const targets: MoveTarget[] = own === null ? [] : [{ workspaceId: null, label: LOCAL_TARGET_LABEL }];
  for (const w of writableWorkspaces(workspaces)) if (w.id !== own) targets.push({ workspaceId: w.id, label: w.name });
  return targets;
}

export interface TransferTarget {
  group: string;
  projectId: string;
}

export const LOCAL_GROUP = 'Local';

// The other projects an item of this project may go to: the local ones,
// then those of each writable workspace, grouped by the workspace's name.
export function itemTransferTargets(summaries: ProjectSummary[], workspaces: Workspace[], projectId: string): TransferTarget[] {
  if (isReadOnly(summaries, workspaces, projectId)) return [];
  // One pass over the projects, however many workspaces there are.
  const byWorkspace = new Map<string | null, string[]>();
  for (const s of summaries) {
    if (s.id === projectId) continue;
    const ids = byWorkspace.get(s.workspaceId);
    if (ids) ids.push(s.id);
    else byWorkspace.set(s.workspaceId, [s.id]);
  }
  const targets = (byWorkspace.get(null) ?? []).map((id) => ({ group: LOCAL_GROUP, projectId: id }));
  for (const w of writableWorkspaces(workspaces)) {
    for (const id of byWorkspace.get(w.id) ?? []) targets.push({ group: w.name, projectId: id });
  }
  return targets;
}
