// The view of the active tab, a fresh one per tab key so that tabs never
// share local state. The request editor, the runner, the suites, the
// settings, the environments, invites and members views each take their
// place here as they are built; until then the place stays empty.

import type { Tab } from '../../state';

export function TabView({ tab }: { tab: Tab }) {
  return <div key={tab.key} className="shell-view" data-tab-kind={tab.kind} />;
}
