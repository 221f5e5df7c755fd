// The view of the active tab, a fresh one per tab key so that tabs never
// share local state. Each kind of tab gets its view in the slot below as
// that view is built; until then its place stays empty.

import type { ReactNode } from 'react';
import type { Tab } from '../../state';

function viewOf(tab: Tab): ReactNode {
  switch (tab.kind) {
    case 'request':
      // Slot: the request editor with the response viewer of the tab's
      // run, in the current layout; it saves through saveRequest and
      // listens for the "save" and "send" signals.
      return null;
    case 'runner':
    case 'suites':
      // Slot: the runner / the suites view of the cached project (nothing
      // while it is not cached).
      return null;
    case 'projectSettings':
    case 'folderSettings':
      // Slot: project or folder settings.
      return null;
    case 'environments':
      // Slot: the environments editor.
      return null;
    case 'invites':
    case 'members':
      // Slot: invites / the workspace's members.
      return null;
  }
}

export function TabView({ tab }: { tab: Tab }) {
  return (
    <div key={tab.key} className="shell-view" data-tab-kind={tab.kind}>
      {viewOf(tab)}
    </div>
  );
}
