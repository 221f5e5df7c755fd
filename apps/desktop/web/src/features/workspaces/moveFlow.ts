// Moving a project between this computer and the workspaces, after the
// user confirmed it: a local project is shared, a shared one moved.

import { moveProject, shareProject } from '../../commands';
import { errorMessage } from '../../platform';
import { useProjectsStore, useTabsStore, useWorkspacesStore, viewKey } from '../../state';
import { confirmMove } from '../../toolkit';

export async function moveProjectTo(
  projectId: string,
  workspaceId: string | null,
  reload: () => Promise<void>,
  report: (message: string) => void,
): Promise<void> {
  try {
    const entry = useProjectsStore.getState().summaries.find((s) => s.id === projectId);
    if (!entry) return;
    const workspaces = useWorkspacesStore.getState().workspaces;
    const nameOf = (id: string) => workspaces.find((w) => w.id === id)?.name;
    const from = entry.workspaceId === null ? null : (nameOf(entry.workspaceId) ?? 'its workspace');
    const to = workspaceId === null ? null : (nameOf(workspaceId) ?? 'the workspace');
    if (!(await confirmMove(entry.name, from, to))) return;
    if (entry.workspaceId === null) {
      // A local project has no move back to this computer.
      if (workspaceId === null) return;
      await shareProject(projectId, workspaceId);
    } else {
      await moveProject(projectId, workspaceId);
    }
    // A local project has no suites.
    if (workspaceId === null) useTabsStore.getState().close(viewKey({ kind: 'suites', projectId }));
    await reload();
  } catch (failure) {
    report(errorMessage(failure));
  }
}
