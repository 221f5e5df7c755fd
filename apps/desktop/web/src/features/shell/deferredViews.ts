// The views of tabs hold the editors and most of the page's script, and
// no tab is open at start: they are fetched when the first tab opens, or
// ahead of that through preloadViews (on the user's first input). The
// editor's own code comes with them, so that a tab shows whole at once.

import { deferred } from '../../toolkit';
import { CodeEditor } from '../editing';

export const TabView = deferred<{ tabKey: string }>(() =>
  Promise.all([import('./TabView'), CodeEditor.preload()]).then(([view]) => view.TabView),
);

export function preloadViews(): Promise<void> {
  return TabView.preload();
}
