// The view of the active tab, a fresh one per tab key so that tabs never
// share local state. The runner, the suites, the settings, invites and
// members views each take their place here as they are built; until then
// the place stays empty.

import { selectSignedIn, selectSummary, useAccountStore, useProjectsStore, useReadOnly } from '../../state';
import type { RequestTab, Tab } from '../../state';
import { EnvironmentsView } from '../environments';
import { RequestEditor } from '../request';
import { ResponseViewer } from '../response';
import { afterExampleSaved, deleteExample, saveRequest } from './projectActions';

function RequestTabView({ tab }: { tab: RequestTab }) {
  const readOnly = useReadOnly(tab.projectId);
  const shared = useProjectsStore(selectSummary(tab.projectId))?.workspaceId != null;
  const signedIn = useAccountStore(selectSignedIn);
  const response = (
    <ResponseViewer
      run={tab.run}
      sending={tab.sending}
      projectId={tab.projectId}
      requestId={tab.requestId}
      onExampleSaved={() => void afterExampleSaved(tab.projectId)}
      readOnly={readOnly}
    />
  );
  return (
    <RequestEditor
      tab={tab}
      readOnly={readOnly}
      shared={shared}
      signedIn={signedIn}
      response={response}
      saveRequest={saveRequest}
      deleteExample={(projectId, requestId, exampleId) => void deleteExample(projectId, requestId, exampleId)}
    />
  );
}

export function TabView({ tab }: { tab: Tab }) {
  let view = null;
  if (tab.kind === 'request') view = <RequestTabView tab={tab} />;
  else if (tab.kind === 'environments') view = <EnvironmentsView tabKey={tab.key} projectId={tab.projectId} />;
  return (
    <div key={tab.key} className="shell-view" data-tab-kind={tab.kind}>
      {view}
    </div>
  );
}
