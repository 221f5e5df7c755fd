// The open tabs of the shown project, then the global ones, in the toolbar.
// The tab list owns the tab buttons only (a list of tabs may hold nothing
// else); each tab's close button sits beside its button in the strip. Tabs
// keep a readable width: a title shows at least the first eight characters
// of its name (with the kind of view before it), the title is its tooltip,
// and when the tabs do not all fit, the strip shows whole tabs only, the
// active one always among them, scrolls by whole tabs, and a button lists
// every tab.

import { memo, useCallback, useRef } from 'react';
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
import type { ProjectsState, Tab, ViewTab, WorkspacesState } from '../../state';
import { belowLeftEdge, ChevronDownIcon, isMenuKey, lineText, ListIcon, MethodBadge, PlayIcon, SEPARATOR, showContextMenu, SlidersIcon, tooltip, useWholeItems } from '../../toolkit';
import type { MenuItem } from '../../toolkit';
import { closeAllTabs, closeOtherTabs, closeTab } from './closing';


type Names = Pick<ProjectsState, 'summaries' | 'projects'> & Pick<WorkspacesState, 'workspaces'>;

// What the bar shows of a tab, and all it keeps of it. The bar is drawn
// again only when what it shows changes, and its tabs hold what they were
// drawn with: a tab's whole record, its run (a large body, its text and
// its line index) or its view's state, was kept after a newer one had
// replaced it and after the tab closed.
type TabFace =
  | { kind: 'request'; key: string; projectId: string; requestId: string; name: string; method: string; dirty: boolean }
  | (ViewTab extends infer V ? (V extends ViewTab ? Omit<V, 'viewState' | 'unsaved'> & { dirty: boolean } : never) : never);

function faceOf(tab: Tab): TabFace {
  if (tab.kind === 'request') {
    const { key, projectId, requestId, draft } = tab;
    return { kind: 'request', key, projectId, requestId, name: draft.name, method: draft.method, dirty: isDirty(tab) };
  }
  const { viewState: _, unsaved: __, ...view } = tab;
  return { ...view, dirty: isDirty(tab) } as TabFace;
}

// A title: the kind of view it names (empty for a request) and the name.
interface TitleParts {
  kind: string;
  name: string;
}

function titleParts(tab: TabFace, names: Names): TitleParts {
  const project = (id: string) => names.summaries.find((s) => s.id === id)?.name ?? 'Project';
  switch (tab.kind) {
    case 'request':
      return { kind: '', name: tab.name };
    case 'runner':
      return { kind: 'Runner · ', name: project(tab.projectId) };
    case 'suites':
      return { kind: 'Test suites · ', name: project(tab.projectId) };
    case 'projectSettings':
      return { kind: 'Settings · ', name: project(tab.projectId) };
    case 'folderSettings': {
      const cached = names.projects[tab.projectId];
      const folder = cached && findItem(cached, tab.folderId);
      return { kind: 'Settings · ', name: folder?.type === 'folder' ? folder.name : 'Folder' };
    }
    case 'environments':
      return { kind: '', name: 'Environments' };
    case 'invites':
      return { kind: '', name: 'Invites' };
    case 'members':
      return { kind: 'Members · ', name: names.workspaces.find((w) => w.id === tab.workspaceId)?.name ?? 'Workspace' };
  }
}

export function tabTitle(tab: Tab, names: Names): string {
  const { kind, name } = titleParts(faceOf(tab), names);
  return kind + name;
}

// How many characters of a name a tab always shows: enough to tell
// "Create order" from "Create user", and one settings tab from another.
export const KEPT_CHARACTERS = 8;

// The part of a title a tab always shows, and the rest, cut with an
// ellipsis where there is no room.
export function keptTitle({ kind, name }: TitleParts): { kept: string; rest: string } {
  const characters = Array.from(lineText(name));
  return { kept: kind + characters.slice(0, KEPT_CHARACTERS).join(''), rest: characters.slice(KEPT_CHARACTERS).join('') };
}

function TabIcon({ tab }: { tab: TabFace }) {
  if (tab.kind === 'request') return <MethodBadge method={tab.method} />;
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
  tab: TabFace;
  parts: TitleParts;
  title: string;
  active: boolean;
  onMenu: (tab: TabFace, at: Point) => void;
  onError: (failure: unknown) => void;
}

// What a tab shows: a key typed in a request changes its record but, from
// the second key on, nothing the tab shows.
function sameFace(a: TabFace, b: TabFace): boolean {
  if (a === b) return true;
  if (a.key !== b.key || a.kind !== b.kind || a.dirty !== b.dirty) return false;
  return (
    a.kind !== 'request' ||
    (b.kind === 'request' && a.projectId === b.projectId && a.requestId === b.requestId && a.method === b.method && a.name === b.name)
  );
}

const sameTab = (a: OpenTabProps, b: OpenTabProps) =>
  a.title === b.title && a.parts.kind === b.parts.kind && a.active === b.active && a.onMenu === b.onMenu && a.onError === b.onError && sameFace(a.tab, b.tab);

// One tab; drawn again only when what it shows or its state changes, so
// that typing in a request leaves its tab and the other tabs alone.
const OpenTab = memo(function OpenTab({ tab, parts, title, active, onMenu, onError }: OpenTabProps) {
  const { dirty } = tab;
  // The label a view tab's text would give, which the title's two parts
  // might not, its name as far as the tab shows it.
  const shown = parts.kind + lineText(parts.name);
  const label = `${tab.kind === 'request' ? `${tab.method.toUpperCase()} ` : ''}${shown}${dirty ? ' •' : ''}`;
  const { kept, rest } = keptTitle(parts);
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
        title={tooltip(title)}
        onClick={() => useTabsStore.getState().activate(tab.key)}
        onContextMenu={onContextMenu}
        onKeyDown={onKeyDown}
      >
        <TabIcon tab={tab} />
        {tab.kind === 'request' ? ' ' : null}
        <span className="open-tab-title">
          <span className="open-tab-title-kept">{kept}</span>
          {rest !== '' && <span className="open-tab-title-rest">{rest}</span>}
        </span>
        {dirty && <span className="open-tab-dirty"> •</span>}
      </button>
      <button type="button" className="open-tab-close" aria-label={`Close ${shown}`} onClick={() => void closeTab(tab.key).catch(onError)}>
        ×
      </button>
    </div>
  );
}, sameTab);

// The tabs the bar shows and the active one's key: the same object again
// while nothing the bar shows of them changed, so that a key typed in a
// request does not draw the bar again.
function useShownTabs(): { tabs: TabFace[]; active: string | undefined } {
  const held = useRef<{ tabs: TabFace[]; active: string | undefined } | null>(null);
  return useTabsStore((s) => {
    const tabs = [...shownTabs(s), ...s.globalTabs].map(faceOf);
    const active = activeTab(s)?.key;
    const before = held.current;
    const same = before !== null && before.active === active && before.tabs.length === tabs.length && tabs.every((t, i) => sameFace(t, before.tabs[i]!));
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
  const overflows = useWholeItems(
    strip,
    tabs.findIndex((t) => t.key === active),
    tabs.length,
  );

  // The latest of everything the menu reads, for a callback that stays the
  // same (the tabs are memoised on it).
  const latest = useRef({ count: tabs.length, summaries, workspaces, onError });
  latest.current = { count: tabs.length, summaries, workspaces, onError };
  const menu = useCallback((tab: TabFace, at: Point) => {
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
  const titled = tabs.map((tab) => {
    const parts = titleParts(tab, names);
    return { tab, parts, title: parts.kind + parts.name };
  });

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
    <div className="open-tabs-bar" data-overflows={overflows ? '' : undefined}>
      <div role="tablist" aria-label="Open tabs" aria-owns={tabs.map((t) => buttonId(t.key)).join(' ')} className="open-tabs-list" />
      <div ref={strip} className="open-tabs">
        {titled.map(({ tab, parts, title }) => (
          <OpenTab key={tab.key} tab={tab} parts={parts} title={title} active={tab.key === active} onMenu={menu} onError={onError} />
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
