// Values views read across stores.

import { useMemo } from 'react';
import { selectSignedIn, useAccountStore } from './account';
import { useProjectsStore } from './projects';
import { isReadOnly, moveTargets, useWorkspacesStore } from './workspaces';
import type { MoveTarget } from './workspaces';

export function useReadOnly(projectId: string | null): boolean {
  const summaries = useProjectsStore((s) => s.summaries);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  return isReadOnly(summaries, workspaces, projectId);
}

export function useMoveTargets(): MoveTarget[] {
  const signedIn = useAccountStore(selectSignedIn);
  const projectId = useProjectsStore((s) => s.currentId);
  const summaries = useProjectsStore((s) => s.summaries);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  return useMemo(() => moveTargets({ signedIn, projectId, summaries, workspaces }), [signedIn, projectId, summaries, workspaces]);
}
