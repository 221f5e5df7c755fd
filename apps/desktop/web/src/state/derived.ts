// Values views read across stores.

import { useMemo, useRef } from 'react';
import { selectSignedIn, useAccountStore } from './account';
import { useProjectsStore } from './projects';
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
