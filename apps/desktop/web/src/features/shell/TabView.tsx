// The view of the active tab, a fresh one per tab key so that tabs never
// share local state.

import { useMemo } from 'react';
import type { ReactNode } from 'react';
import {
  selectSignedIn,
  selectSummary,
  useAccountStore,
  useEnvironmentsStore,
  useProjectsStore,
  useReadOnly,
  useTabOutsideTexts,
} from '../../state';
import type { RequestTab, Tab, ViewTabOf } from '../../state';
import { EnvironmentsView } from '../environments';
import { RequestEditor } from '../request';
import { ResponseViewer } from '../response';
import { RunnerView } from '../runner';
import { FolderSettingsView, ProjectSettingsView } from '../settings';
import { SuitesView } from '../suites';
import { InvitesView, MembersView } from '../workspaces';
import { afterExampleSaved, deleteExample, saveRequest } from './projectActions';

// One function for every render, so the editor's sections need not be drawn
// again for it.
const removeExample = (projectId: string, requestId: string, exampleId: string) => void deleteExample(projectId, requestId, exampleId);

// The request editor with the response viewer of the tab's run; it saves
// through saveRequest and listens for the "save" and "send" signals.
function RequestTabView({ tab }: { tab: RequestTab }) {
  const readOnly = useReadOnly(tab.projectId);
  const shared = useProjectsStore(selectSummary(tab.projectId))?.workspaceId != null;
  const signedIn = useAccountStore(selectSignedIn);
  const { run, derived, sending, projectId, requestId } = tab;
  // The same element while the run stays: typing in the request leaves the
  // response as it is drawn.
  const response = useMemo(
    () => (
      <ResponseViewer
        run={run}
        derived={derived}
        sending={sending}
        projectId={projectId}
        requestId={requestId}
        onExampleSaved={() => void afterExampleSaved(projectId)}
        readOnly={readOnly}
      />
    ),
    [run, derived, sending, projectId, requestId, readOnly],
  );
  return (
    <RequestEditor
      tab={tab}
      readOnly={readOnly}
      shared={shared}
      signedIn={signedIn}
      response={response}
      saveRequest={saveRequest}
      deleteExample={removeExample}
    />
  );
}

// Nothing while the project is not cached; the shell opens it first.
function RunnerTabView({ tab }: { tab: ViewTabOf<'runner'> }) {
  const project = useProjectsStore((s) => s.projects[tab.projectId]);
  const environmentId = useEnvironmentsStore((s) => (s.projectId === tab.projectId ? s.activeId : null));
  return project ? <RunnerView tabKey={tab.key} project={project} environmentId={environmentId} /> : null;
}

// Nothing while the project is not cached, as for the runner.
function SuitesTabView({ tab }: { tab: ViewTabOf<'suites'> }) {
  const project = useProjectsStore((s) => s.projects[tab.projectId]);
  const readOnly = useReadOnly(tab.projectId);
  return project ? <SuitesView tabKey={tab.key} project={project} readOnly={readOnly} /> : null;
}

function viewOf(tab: Tab): ReactNode {
  switch (tab.kind) {
    case 'request':
      return <RequestTabView tab={tab} />;
    case 'runner':
      return <RunnerTabView tab={tab} />;
    case 'suites':
      return <SuitesTabView tab={tab} />;
    case 'projectSettings':
      return <ProjectSettingsView tabKey={tab.key} projectId={tab.projectId} />;
    case 'folderSettings':
      return <FolderSettingsView tabKey={tab.key} projectId={tab.projectId} folderId={tab.folderId} />;
    case 'environments':
      return <EnvironmentsView tabKey={tab.key} projectId={tab.projectId} />;
    case 'invites':
      return <InvitesView />;
    case 'members':
      return <MembersView workspaceId={tab.workspaceId} />;
  }
}

// The tab of that key as the store holds it now, but for the texts of a
// request's scripts and description, which their editors read themselves.
export function TabView({ tabKey }: { tabKey: string }) {
  const tab = useTabOutsideTexts(tabKey);
  if (!tab) return null;
  return (
    <div key={tab.key} className="shell-view" data-tab-kind={tab.kind}>
      {viewOf(tab)}
    </div>
  );
}
