// Bringing the interface up to date after the core changed local data:
// the project list, the workspaces, the current project with its
// environments, and the open request tabs, whose unsaved edits stay.

import { getProject } from '../../commands';
import { errorMessage } from '../../platform';
import { requestsWithTabs, useEnvironmentsStore, useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import { typedIn } from '../../toolkit';

// One pass; false when a project with open tabs could not be read again
// (each such failure has been reported).
export async function reloadOnce(report: (message: string) => void): Promise<boolean> {
  const projects = useProjectsStore.getState;
  const tabs = useTabsStore.getState;
  let ok = true;
  await Promise.all([projects().loadSummaries(), useWorkspacesStore.getState().load()]);
  const currentId = projects().currentId;
  projects().invalidate(currentId);
  const [current] = await Promise.all([
    currentId === null ? Promise.resolve(null) : projects().refresh(currentId),
    useEnvironmentsStore.getState().load(currentId),
  ]);
  // Every key typed so far is in the tabs' edits, which stay: a key on its
  // way to a tab the save left untouched makes it an edited one.
  await typedIn();
  if (currentId !== null && current) tabs().syncSaved(currentId, requestsWithTabs(currentId, current));

  const others: string[] = [];
  for (const tab of tabs().tabs) {
    if (tab.kind === 'request' && tab.projectId !== currentId && !others.includes(tab.projectId)) others.push(tab.projectId);
  }
  for (const projectId of others) {
    // Gone from the list: its untouched tabs close, edited ones stay.
    if (!projects().summaries.some((s) => s.id === projectId)) {
      tabs().syncSaved(projectId, []);
      continue;
    }
    try {
      const project = await getProject(projectId);
      tabs().syncSaved(projectId, requestsWithTabs(projectId, project));
    } catch (failure) {
      ok = false;
      report(errorMessage(failure));
    }
  }
  return ok;
}

export interface ReloadReporting {
  setError: (message: string) => void;
  clearError: () => void;
}

export type ReloadRunner = () => Promise<void>;

// Never two passes at once: any number of requests during a pass cause
// exactly one more pass after it.
export function createReloadRunner({ setError, clearError }: ReloadReporting, pass = reloadOnce): ReloadRunner {
  let running = false;
  let pending = false;
  return async () => {
    if (running) {
      pending = true;
      return;
    }
    running = true;
    try {
      do {
        pending = false;
        try {
          if (await pass(setError)) clearError();
        } catch (failure) {
          setError(errorMessage(failure));
        }
      } while (pending);
    } finally {
      running = false;
    }
  };
}
