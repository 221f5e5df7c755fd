// The open tabs of the shown project, then the global ones, in the toolbar.

import type { KeyboardEvent, MouseEvent } from 'react';
import type { Point } from '../../platform';
import { findItem } from '../../model';
import {
  activeTab,
  duplicateItem,
  isDirty,
  isReadOnly,
  shownTabs,
  useProjectsStore,
  useTabsStore,
  useWorkspacesStore,
} from '../../state';
import type { ProjectsState, Tab, WorkspacesState } from '../../state';
import { belowLeftEdge, isMenuKey, ListIcon, MethodBadge, PlayIcon, SEPARATOR, showContextMenu, SlidersIcon } from '../../toolkit';
import type { MenuItem } from '../../toolkit';
import { closeAllTabs, closeOtherTabs, closeTab } from './closing';


type Names = Pick<ProjectsState, 'summaries' | 'projects'> & Pick<WorkspacesState, 'workspaces'>;

export function tabTitle(tab: Tab, names: Names): string {
  const project = (id: string) => names.summaries.find((s) => s.id === id)?.name ?? 'Project';
  switch (tab.kind) {
    case 'request':
      return tab.draft.name;
    case 'runner':
      return `Runner · ${project(tab.projectId)}`;
    case 'suites':
      return `Test suites · ${project(tab.projectId)}`;
    case 'projectSettings':
      return `Settings · ${project(tab.projectId)}`;
    case 'folderSettings': {
      const cached = names.projects[tab.projectId];
      const folder = cached && findItem(cached, tab.folderId);
      return `Settings · ${folder?.type === 'folder' ? folder.name : 'Folder'}`;
    }
    case 'environments':
      return 'Environments';
    case 'invites':
      return 'Invites';
    case 'members':
      return `Members · ${names.workspaces.find((w) => w.id === tab.workspaceId)?.name ?? 'Workspace'}`;
  }
}

function TabIcon({ tab }: { tab: Tab }) {
  if (tab.kind === 'request') return <MethodBadge method={tab.draft.method} />;
  if (tab.kind === 'runner' || tab.kind === 'suites') return <PlayIcon />;
  if (tab.kind === 'environments') return <ListIcon />;
  return <SlidersIcon size={12} />;
}

export interface TabBarProps {
  // A failing menu, dialog or duplicate.
  onError: (failure: unknown) => void;
}

export function TabBar({ onError }: TabBarProps) {
  const state = useTabsStore();
  const summaries = useProjectsStore((s) => s.summaries);
  const projects = useProjectsStore((s) => s.projects);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const tabs: Tab[] = [...shownTabs(state), ...state.globalTabs];
  if (tabs.length === 0) return null;
  const active = activeTab(state)?.key;
  const names = { summaries, projects, workspaces };

  const menu = (tab: Tab, at: Point) => {
    const items: MenuItem[] = [
      { type: 'item', label: 'Close tab', run: () => void closeTab(tab.key).catch(onError) },
      { type: 'item', label: 'Close other tabs', enabled: tabs.length > 1, run: () => void closeOtherTabs(tab.key).catch(onError) },
      { type: 'item', label: 'Close all tabs', run: () => void closeAllTabs().catch(onError) },
    ];
    if (tab.kind === 'request' && !isReadOnly(summaries, workspaces, tab.projectId)) {
      const duplicate = async () => {
        const copy = await duplicateItem(useProjectsStore, tab.projectId, tab.requestId);
        if (copy?.type === 'request') useTabsStore.getState().open(tab.projectId, copy);
        else throw useProjectsStore.getState().error ?? 'The request could not be duplicated';
      };
      items.push(SEPARATOR, { type: 'item', label: 'Duplicate', run: () => void duplicate().catch(onError) });
    }
    showContextMenu(items, at).catch(onError);
  };

  return (
    <div role="tablist" aria-label="Open tabs" className="open-tabs">
      {tabs.map((tab) => {
        const title = tabTitle(tab, names);
        const dirty = isDirty(tab);
        const label = tab.kind === 'request' ? `${tab.draft.method.toUpperCase()} ${title}${dirty ? ' •' : ''}` : undefined;
        const onContextMenu = (event: MouseEvent<HTMLButtonElement>) => {
          event.preventDefault();
          menu(tab, { x: event.clientX, y: event.clientY });
        };
        const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
          if (!isMenuKey(event)) return;
          event.preventDefault();
          menu(tab, belowLeftEdge(event.currentTarget));
        };
        return (
          <div key={tab.key} className="open-tab" role="none" data-active={tab.key === active ? '' : undefined}>
            <button
              type="button"
              role="tab"
              className="open-tab-button"
              aria-selected={tab.key === active}
              aria-label={label}
              title={title}
              onClick={() => useTabsStore.getState().activate(tab.key)}
              onContextMenu={onContextMenu}
              onKeyDown={onKeyDown}
            >
              <TabIcon tab={tab} />
              {tab.kind === 'request' ? ' ' : null}
              <span className="open-tab-title">{title}</span>
              {dirty && <span className="open-tab-dirty"> •</span>}
            </button>
            <button type="button" className="open-tab-close" aria-label={`Close ${title}`} onClick={() => void closeTab(tab.key).catch(onError)}>
              ×
            </button>
          </div>
        );
      })}
    </div>
  );
}
