// The open tabs of the shown project, then the global ones, in the toolbar.
// The tab list owns the tab buttons only (a list of tabs may hold nothing
// else); each tab's close button sits beside its button in the strip. Tabs
// keep a readable width: when they do not all fit, the strip scrolls (the
// active tab is kept in view) and a button lists every tab.

import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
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
import { belowLeftEdge, ChevronDownIcon, isMenuKey, ListIcon, MethodBadge, PlayIcon, SEPARATOR, showContextMenu, SlidersIcon } from '../../toolkit';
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

// An id the tab list can own the button by.
const buttonId = (key: string) => `open-tab-${key}`;

interface OpenTabProps {
  tab: Tab;
  title: string;
  active: boolean;
  onMenu: (tab: Tab, at: Point) => void;
  onError: (failure: unknown) => void;
}

// What a tab shows of its record: a key typed in a request changes its
// record but, from the second key on, nothing the tab shows.
function sameFace(a: Tab, b: Tab): boolean {
  if (a === b) return true;
  if (a.key !== b.key || a.kind !== b.kind || isDirty(a) !== isDirty(b)) return false;
  return a.kind !== 'request' || (b.kind === 'request' && a.projectId === b.projectId && a.requestId === b.requestId && a.draft.method === b.draft.method);
}

const sameTab = (a: OpenTabProps, b: OpenTabProps) =>
  a.title === b.title && a.active === b.active && a.onMenu === b.onMenu && a.onError === b.onError && sameFace(a.tab, b.tab);

// One tab; drawn again only when what it shows or its state changes, so
// that typing in a request leaves its tab and the other tabs alone. (The
// record it holds meanwhile may be an earlier one of the same tab: only its
// key, kind, project and request are read from it.)
const OpenTab = memo(function OpenTab({ tab, title, active, onMenu, onError }: OpenTabProps) {
  const dirty = isDirty(tab);
  const label = tab.kind === 'request' ? `${tab.draft.method.toUpperCase()} ${title}${dirty ? ' •' : ''}` : undefined;
  const onContextMenu = (event: MouseEvent<HTMLButtonElement>) => {
    event.preventDefault();
    onMenu(tab, { x: event.clientX, y: event.clientY });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!isMenuKey(event)) return;
    event.preventDefault();
    onMenu(tab, belowLeftEdge(event.currentTarget));
  };
  return (
    <div className="open-tab" data-active={active ? '' : undefined}>
      <button
        type="button"
        role="tab"
        id={buttonId(tab.key)}
        className="open-tab-button"
        aria-selected={active}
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
}, sameTab);

// Whether the strip holds more than it shows; measured again as it or its
// tabs change size.
function useOverflow(strip: React.RefObject<HTMLDivElement | null>, count: number): boolean {
  const [overflows, setOverflows] = useState(false);
  useLayoutEffect(() => {
    const el = strip.current;
    if (!el) return undefined;
    const measure = () => setOverflows(el.scrollWidth > el.clientWidth + 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    for (const child of Array.from(el.children)) observer.observe(child);
    return () => observer.disconnect();
  }, [strip, count]);
  return overflows;
}

// The tabs the bar shows and the active one's key: the same object again
// while nothing the bar shows of them changed, so that a key typed in a
// request does not draw the bar again.
function useShownTabs(): { tabs: Tab[]; active: string | undefined } {
  const held = useRef<{ tabs: Tab[]; active: string | undefined } | null>(null);
  return useTabsStore((s) => {
    const tabs = [...shownTabs(s), ...s.globalTabs];
    const active = activeTab(s)?.key;
    const before = held.current;
    const same =
      before !== null &&
      before.active === active &&
      before.tabs.length === tabs.length &&
      tabs.every((t, i) => {
        const b = before.tabs[i]!;
        return sameFace(t, b) && (t.kind !== 'request' || (b.kind === 'request' && t.draft.name === b.draft.name));
      });
    if (!same) held.current = { tabs, active };
    return held.current!;
  });
}

export function TabBar({ onError }: TabBarProps) {
  const { tabs, active } = useShownTabs();
  const summaries = useProjectsStore((s) => s.summaries);
  const projects = useProjectsStore((s) => s.projects);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const strip = useRef<HTMLDivElement>(null);
  const overflows = useOverflow(strip, tabs.length);

  // The active tab is scrolled into view whenever it changes.
  useEffect(() => {
    if (active === undefined) return;
    strip.current?.ownerDocument.getElementById(buttonId(active))?.parentElement?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
  }, [active, tabs.length]);

  // The latest of everything the menu reads, for a callback that stays the
  // same (the tabs are memoised on it).
  const latest = useRef({ count: tabs.length, summaries, workspaces, onError });
  latest.current = { count: tabs.length, summaries, workspaces, onError };
  const menu = useCallback((tab: Tab, at: Point) => {
    const { count, summaries: s, workspaces: w, onError: report } = latest.current;
    const items: MenuItem[] = [
      { type: 'item', label: 'Close tab', run: () => void closeTab(tab.key).catch(report) },
      { type: 'item', label: 'Close other tabs', enabled: count > 1, run: () => void closeOtherTabs(tab.key).catch(report) },
      { type: 'item', label: 'Close all tabs', run: () => void closeAllTabs().catch(report) },
    ];
    if (tab.kind === 'request' && !isReadOnly(s, w, tab.projectId)) {
      const duplicate = async () => {
        const copy = await duplicateItem(useProjectsStore, tab.projectId, tab.requestId);
        if (copy?.type === 'request') useTabsStore.getState().openMade(tab.projectId, copy);
        else throw useProjectsStore.getState().error ?? 'The request could not be duplicated';
      };
      items.push(SEPARATOR, { type: 'item', label: 'Duplicate', run: () => void duplicate().catch(report) });
    }
    showContextMenu(items, at).catch(report);
  }, []);

  if (tabs.length === 0) return null;
  const names = { summaries, projects, workspaces };
  const titled = tabs.map((tab) => ({ tab, title: tabTitle(tab, names) }));

  const listAll = (button: HTMLElement) => {
    const items: MenuItem[] = titled.map(({ tab, title }) => ({
      type: 'check',
      label: title,
      checked: tab.key === active,
      run: () => useTabsStore.getState().activate(tab.key),
    }));
    showContextMenu(items, belowLeftEdge(button)).catch(onError);
  };

  return (
    <div className="open-tabs-bar">
      <div role="tablist" aria-label="Open tabs" aria-owns={tabs.map((t) => buttonId(t.key)).join(' ')} className="open-tabs-list" />
      <div ref={strip} className="open-tabs">
        {titled.map(({ tab, title }) => (
          <OpenTab key={tab.key} tab={tab} title={title} active={tab.key === active} onMenu={menu} onError={onError} />
        ))}
      </div>
      {overflows && (
        <button type="button" className="open-tabs-all icon-button" aria-label="Show all tabs" title="Show all tabs" onClick={(e) => listAll(e.currentTarget)}>
          <ChevronDownIcon />
        </button>
      )}
    </div>
  );
}
