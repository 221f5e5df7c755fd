// Values views and actions read across stores.

import { useMemo, useRef } from 'react';
import { findItem } from '../model';
import type { Project, RequestItem } from '../model';
import { selectSignedIn, useAccountStore } from './account';
import { useProjectsStore } from './projects';
import { useTabsStore } from './tabs';
import { isReadOnly, moveTargets, useWorkspacesStore } from './workspaces';
import type { MoveTarget } from './workspaces';

export function useReadOnly(projectId: string | null): boolean {
  const summaries = useProjectsStore((s) => s.summaries);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  return isReadOnly(summaries, workspaces, projectId);
}

const sameTargets = (a: MoveTarget[], b: MoveTarget[]) =>
  a.length === b.length && a.every((t, i) => t.workspaceId === b[i]!.workspaceId && t.label === b[i]!.label);

// The same list object while the targets stay the same: every save and
// every reload hands out new summaries, and the application menu is set
// again only when what it shows changes.
export function useMoveTargets(): MoveTarget[] {
  const signedIn = useAccountStore(selectSignedIn);
  const projectId = useProjectsStore((s) => s.currentId);
  const summaries = useProjectsStore((s) => s.summaries);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const targets = useMemo(() => moveTargets({ signedIn, projectId, summaries, workspaces }), [signedIn, projectId, summaries, workspaces]);
  const kept = useRef(targets);
  if (kept.current !== targets && !sameTargets(kept.current, targets)) kept.current = targets;
  return kept.current;
}

// The stored requests of a project that are open in request tabs, in tab
// order; the cached document unless another one is given.
export function requestsWithTabs(projectId: string, project: Project | undefined = useProjectsStore.getState().projects[projectId]): RequestItem[] {
  if (!project) return [];
  const out: RequestItem[] = [];
  for (const tab of useTabsStore.getState().tabs) {
    if (tab.kind !== 'request' || tab.projectId !== projectId) continue;
    const item = findItem(project, tab.requestId);
    if (item?.type === 'request') out.push(item);
  }
  return out;
}
