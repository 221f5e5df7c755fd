// The window's frame: the sidebar beside the work area, the status bar, the
// sheets, the application menu with its shortcuts, the project menu, and
// the native window theme.

import { useCallback, useEffect, useMemo, useReducer, useRef, useState } from 'react';
import type { MouseEvent } from 'react';
import { appInfo, openExternal } from '../../commands';
import { errorMessage } from '../../platform';
import type { Point } from '../../platform';
import type { AppInfo } from '../../model';
import {
  activeTab,
  selectIsAdmin,
  selectSignedIn,
  selectSummary,
  useAccountStore,
  useEnvironmentsStore,
  useLayoutStore,
  useMoveTargets,
  useProjectsStore,
  useReadOnly,
  useTabsStore,
  useThemeStore,
  useWorkspacesStore,
} from '../../state';
import type { MoveTarget } from '../../state';
import {
  belowLeftEdge,
  chunk,
  closeWindow,
  confirmCloseTabs,
  currentPlatform,
  dispatchCommand,
  IconButton,
  minimizeWindow,
  MoreIcon,
  PlusIcon,
  reloadedAfterStop,
  setAppMenu,
  setWindowTheme,
  showContextMenu,
  SIDEBAR_PANE,
  SidebarIcon,
  SlidersIcon,
  SplitPane,
  startWindowDrag,
  toggleMaximizeWindow,
  useChunk,
  useLatestEffect,
} from '../../toolkit';
import type { CommandName } from '../../toolkit';
import { IMPRINT_URL, PRIVACY_URL } from '../../settings';
import { ProjectSwitcher, ProjectTree } from '../projects';
import { closeActiveTab, dirtyTabCount, TabBar } from '../tabs';
import { AccountButton } from '../account';
import { loadCodeEditor } from '../editing';
import { EnvironmentSelector } from '../environments';
import { createReloadRunner, syncNowAndReload, useSyncFollow } from '../sync';
import { moveProjectTo } from '../workspaces';
import { buildAppMenu } from './appMenu';
import type { AppMenuActions, AppMenuState } from './appMenu';
import { buildProjectMenu } from './projectMenu';
import { addToRoot, deleteProject, openProjectView, openRequest } from './projectActions';
import { SheetHost } from './SheetHost';
import type { SheetKind, SheetState } from './sheets';
import { StatusBar } from './StatusBar';
import type { StatusError } from './StatusBar';
import { ThemeToggle } from './ThemeToggle';
import { checkForUpdates } from './updateCheck';
import { WelcomeView } from './WelcomeView';

const BACKEND_ERROR = 'Could not reach the app backend: ';
export const STARTED_MARK = 'quorvane:started';
const NO_TAB_HINT = 'Open a request from the sidebar, or create one with the + button.';
export const PAGE_STOPPED_NOTICE = 'The window was reloaded because its page stopped. Unsaved changes in open tabs were lost.';
const SAVABLE = new Set(['request', 'projectSettings', 'folderSettings', 'environments', 'suites']);

// The views of tabs, with all they stand on and the code editor most of them
// show, load as one when a tab is first shown, so that a view comes with its
// editors drawn. The content keeps its hint meanwhile.
const tabViews = chunk(() => Promise.all([import('./TabView'), loadCodeEditor()]).then(([views]) => views));

// Loads them ahead of a tab, for a shell drawn with its views at hand.
export function loadTabViews(): Promise<unknown> {
  return tabViews.load();
}

// A press in the sidebar or the toolbar may open a tab once it is let go (a
// request in the tree, the new-request or settings button), and keys in the
// sidebar lead to the tree's Enter: the views start loading then, and the
// first tab waits for them about as long as it did when they came with the
// page. A press elsewhere (the welcome view, a sheet) leaves the page as
// quick as it was. A load that fails here is tried again by the tab.
const preloadTabViews = () => {
  if (!tabViews.module) tabViews.load().catch(() => {});
};

function SidebarToggle({ onToggle }: { onToggle: () => void }) {
  return (
    <IconButton label="Toggle sidebar" onClick={onToggle}>
      <SidebarIcon />
    </IconButton>
  );
}

export function Shell() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [infoError, setInfoError] = useState<string | null>(null);
  const [sheet, setSheet] = useState<SheetState | null>(null);
  const [appError, setAppError] = useState<string | null>(null);
  const [menuError, setMenuError] = useState<string | null>(null);
  // Choosing a check entry flips it natively: the menu is set again even
  // when the store already held that value, so the marks match the stores.
  const [menuRound, rebuildMenu] = useReducer((n: number) => n + 1, 0);

  const theme = useThemeStore((s) => s.preference);
  const { layout, indent, sidebarCollapsed: collapsed } = useLayoutStore();
  const currentId = useProjectsStore((s) => s.currentId);
  const loaded = useProjectsStore((s) => s.loaded);
  const summary = useProjectsStore(selectSummary(currentId));
  const readOnly = useReadOnly(currentId);
  const signedIn = useAccountStore(selectSignedIn);
  const isAdmin = useAccountStore(selectIsAdmin);
  const workspaces = useWorkspacesStore((s) => s.workspaces);
  const moveTargets = useMoveTargets();
  // The menu and the shortcuts need only what kind of tab is active: a
  // keystroke or a send changes the tab itself, never these.
  const activeKey = useTabsStore((s) => activeTab(s)?.key);
  const activeKind = useTabsStore((s) => activeTab(s)?.kind);
  const requestTab = activeKind === 'request';
  const savableTab = activeKind !== undefined && SAVABLE.has(activeKind);
  const canShare = signedIn && summary !== undefined && summary.workspaceId === null;

  const report = useCallback((failure: unknown) => setAppError(errorMessage(failure)), []);
  // The one reload after synchronisation, moves and shares; it reports
  // through the application error.
  const reload = useMemo(() => createReloadRunner({ setError: setAppError, clearError: () => setAppError(null) }), []);
  useSyncFollow(reload);
  // Menu entries and shortcuts act on the state of the moment they fire.
  const now = useRef({ sheet, currentId, readOnly, activeKey });
  now.current = { sheet, currentId, readOnly, activeKey };

  const views = useChunk(tabViews, activeKey !== undefined);
  // "send" and "save" given while the active tab's view is still loading
  // wait for it: this effect runs after the view's own, once it listens.
  // Another tab shown first takes none of them.
  const viewsShown = useRef(false);
  const held = useRef<{ name: CommandName; tabKey: string | undefined }[]>([]);
  const signal = useCallback((name: CommandName) => {
    if (viewsShown.current) dispatchCommand(name);
    else held.current.push({ name, tabKey: now.current.activeKey });
  }, []);
  useEffect(() => {
    viewsShown.current = views !== null;
    if (!views) return;
    const waiting = held.current;
    held.current = [];
    for (const command of waiting) if (command.tabKey === activeKey) dispatchCommand(command.name);
  }, [views, activeKey]);

  const openSheet = useCallback((kind: SheetKind, projectId?: string) => {
    setSheet(projectId === undefined ? { kind } : { kind, projectId });
  }, []);

  useLatestEffect((latest) => {
    void checkForUpdates(false);
    appInfo().then(
      latest(setInfo),
      latest((failure: unknown) => setInfoError(errorMessage(failure))),
    );
    void useProjectsStore.getState().loadAtStart();
    void useAccountStore.getState().refresh();
    // Tabs live in the page alone: a page that stopped took their edits.
    // The shell tells this once, so the answer is taken whichever start
    // asked (strict mode starts twice).
    reloadedAfterStop().then(
      (stopped) => {
        if (stopped) setAppError(PAGE_STOPPED_NOTICE);
      },
      () => {},
    );
  }, []);

  // Marks the first frame with the start-up answer on screen, which the
  // start-up benchmark reads (bench/startup).
  useEffect(() => {
    if (info) requestAnimationFrame(() => performance.mark(STARTED_MARK));
  }, [info]);

  // Each project brings back its own tabs and environments; a sheet of
  // another project goes.
  useEffect(() => {
    useTabsStore.getState().showProject(currentId);
    void useEnvironmentsStore.getState().load(currentId);
    setSheet((open) => (open?.projectId !== undefined && open.projectId !== currentId ? null : open));
  }, [currentId]);

  // "system" leaves the window to follow the desktop.
  useEffect(() => {
    setWindowTheme(theme === 'system' ? null : theme).catch(report);
  }, [theme, report]);

  const actions = useMemo<AppMenuActions>(() => {
    const blocked = () => now.current.sheet !== null;
    const withProject = (run: (projectId: string) => void) => () => {
      if (!blocked() && now.current.currentId !== null) run(now.current.currentId);
    };
    const layoutStore = useLayoutStore.getState;
    return {
      checkForUpdates: () => void checkForUpdates(true),
      openImprint: () => void openExternal(IMPRINT_URL).catch(() => {}),
      openPrivacy: () => void openExternal(PRIVACY_URL).catch(() => {}),
      openSettings: () => {
        const id = now.current.currentId;
        if (id !== null) openProjectView('projectSettings', id).catch(report);
      },
      // Quitting asks before unsaved edits are lost, like closing a tab.
      quit: () => {
        const dirty = dirtyTabCount();
        (dirty > 0 ? confirmCloseTabs(dirty) : Promise.resolve(true))
          .then((go) => (go ? closeWindow() : undefined))
          .catch(report);
      },
      newRequest: withProject((id) => {
        if (!now.current.readOnly) addToRoot(id, 'request').catch(report);
      }),
      newProject: () => openSheet('newProject'),
      importFile: () => openSheet('import'),
      exportProject: withProject((id) => openSheet('export', id)),
      shareProject: withProject((id) => openSheet('share', id)),
      moveProject: (target) => {
        const id = now.current.currentId;
        if (!blocked() && id !== null) void moveProjectTo(id, target.workspaceId, reload, setAppError);
      },
      chooseMoveTarget: withProject((id) => openSheet('moveProject', id)),
      chooseMembers: () => {
        if (!blocked()) openSheet('members');
      },
      save: () => {
        if (!blocked() && !now.current.readOnly) signal('save');
      },
      closeTab: () => {
        if (!blocked()) closeActiveTab().catch(report);
      },
      setTheme: (preference) => {
        useThemeStore.getState().setPreference(preference);
        rebuildMenu();
      },
      setLayout: (value) => {
        layoutStore().setLayout(value);
        rebuildMenu();
      },
      setIndent: (value) => {
        layoutStore().setIndent(value);
        rebuildMenu();
      },
      toggleSidebar: () => layoutStore().toggleSidebar(),
      send: () => {
        if (!blocked()) signal('send');
      },
      signIn: () => openSheet('login'),
      signOut: () => void useAccountStore.getState().signOut(),
      openInvites: () => useTabsStore.getState().openView({ kind: 'invites' }),
      openMembers: (workspaceId) => useTabsStore.getState().openView({ kind: 'members', workspaceId }),
      newWorkspace: () => {
        if (!blocked()) openSheet('newWorkspace');
      },
      syncNow: () => void syncNowAndReload(reload, setAppError),
      minimize: () => void minimizeWindow().catch(report),
      toggleMaximize: () => void toggleMaximizeWindow().catch(report),
    };
  }, [openSheet, report, reload, signal]);

  const menuState = useMemo<AppMenuState>(
    () => ({
      theme,
      layout,
      indent,
      hasProject: currentId !== null,
      writable: currentId !== null && !readOnly,
      savableTab,
      requestTab,
      signedIn,
      isAdmin,
      canShare,
      moveTargets,
      workspaces,
    }),
    [theme, layout, indent, currentId, readOnly, savableTab, requestTab, signedIn, isAdmin, canShare, moveTargets, workspaces],
  );
  const menu = useMemo(() => {
    void menuRound;
    return buildAppMenu(menuState, actions);
  }, [menuState, actions, menuRound]);

  useEffect(() => {
    setAppMenu(menu).then(
      () => setMenuError(null),
      (failure: unknown) => setMenuError(errorMessage(failure)),
    );
  }, [menu]);

  // Ctrl+S, Ctrl+Enter and Ctrl+N (Cmd on macOS) with that one modifier,
  // unless a view (a code editor) has handled the key itself. They act as
  // the menu entries do, and only while those are enabled. The window gives
  // every key to the page first and its accelerators only the keys the page
  // leaves, so these act in order with the keys typed before them; a key
  // taken here never reaches the menu. Ctrl+N is taken here for the keys
  // typed after it: the new request holds them from this very key on.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.shiftKey || event.altKey) return;
      const mac = currentPlatform() === 'mac';
      if (!(mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey)) return;
      if (event.key === 's' || event.key === 'S') {
        if (menuState.savableTab && menuState.writable) actions.save();
      } else if (event.key === 'Enter') {
        if (menuState.requestTab) actions.send();
      } else if (event.key === 'n' || event.key === 'N') {
        if (menuState.writable) actions.newRequest();
      } else return;
      event.preventDefault();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [actions, menuState]);

  const openProjectMenu = (at: Point) => {
    const id = now.current.currentId;
    if (id === null) return;
    const items = buildProjectMenu(
      { readOnly, inWorkspace: summary?.workspaceId != null, canShare, moveTargets },
      {
        newRequest: () => addToRoot(id, 'request').catch(report),
        newFolder: () => addToRoot(id, 'folder').catch(report),
        settings: () => openProjectView('projectSettings', id).catch(report),
        run: () => openProjectView('runner', id).catch(report),
        suites: () => openProjectView('suites', id).catch(report),
        exportProject: () => openSheet('export', id),
        share: () => openSheet('share', id),
        moveProject: actions.moveProject,
        chooseMoveTarget: actions.chooseMoveTarget,
        rename: () => openSheet('renameProject', id),
        remove: () => deleteProject(id).catch(report),
      },
    );
    showContextMenu(items, at).catch(report);
  };
  const onMoveProject = (target: MoveTarget) => actions.moveProject(target);
  const drag = (event: MouseEvent<HTMLElement>) => startWindowDrag(event, report);
  const toggleSidebar = () => useLayoutStore.getState().toggleSidebar();

  const errors: StatusError[] = [];
  if (infoError) errors.push({ text: BACKEND_ERROR + infoError, dismiss: () => setInfoError(null) });
  if (appError) errors.push({ text: appError, dismiss: () => setAppError(null) });
  if (menuError) errors.push({ text: menuError, dismiss: () => setMenuError(null) });

  let content;
  if (loaded && currentId === null) content = <WelcomeView onCreate={() => openSheet('newProject')} onImport={() => openSheet('import')} />;
  else if (activeKey === undefined || !views) content = <p className="shell-hint">{NO_TAB_HINT}</p>;
  else content = <views.TabView key={activeKey} tabKey={activeKey} />;

  const sidebar = (
    <aside className="shell-sidebar" aria-label="Sidebar" onPointerDownCapture={preloadTabViews} onKeyDownCapture={preloadTabViews}>
      <div className="shell-sidebar-top" onMouseDown={drag}>
        <SidebarToggle onToggle={toggleSidebar} />
      </div>
      <div className="shell-project-row">
        <ProjectSwitcher onNewProject={() => openSheet('newProject')} onImport={() => openSheet('import')} onProjectMenu={openProjectMenu} />
        <IconButton label="Project actions" disabled={currentId === null} onClick={(e) => openProjectMenu(belowLeftEdge(e.currentTarget))}>
          <MoreIcon />
        </IconButton>
        <IconButton
          label="New request"
          disabled={currentId === null || readOnly}
          onClick={() => currentId !== null && addToRoot(currentId, 'request').catch(report)}
        >
          <PlusIcon />
        </IconButton>
      </div>
      <ProjectTree
        onProjectMenu={openProjectMenu}
        onOpenRequest={(p, r) => void openRequest(p, r).catch(report)}
        onMoveProject={onMoveProject}
        onChooseMoveTarget={actions.chooseMoveTarget}
        onMoveElsewhere={(projectId, itemId) => setSheet({ kind: 'moveItem', projectId, itemId })}
      />
    </aside>
  );
  const work = (
    <main className="shell-work">
      <div className="shell-toolbar" onMouseDown={drag} onPointerDownCapture={preloadTabViews}>
        {collapsed && <SidebarToggle onToggle={toggleSidebar} />}
        <TabBar onError={report} />
        <span className="shell-spacer" onMouseDown={drag} />
        {readOnly && <span className="view-only-badge">View only</span>}
        {/* The environment picker of the selected project; its manage and
            edit entries open the project's environments tab. */}
        {currentId !== null && (
          <EnvironmentSelector
            onManage={() => openProjectView('environments', currentId).catch(report)}
            onEdit={() => openProjectView('environments', currentId).catch(report)}
          />
        )}
        <IconButton
          label="Project settings"
          disabled={currentId === null}
          onClick={() => currentId !== null && openProjectView('projectSettings', currentId).catch(report)}
        >
          <SlidersIcon />
        </IconButton>
        <ThemeToggle />
        <AccountButton onSignIn={() => openSheet('login')} />
      </div>
      <div className="shell-content">{content}</div>
      <StatusBar info={info} errors={errors} onShowConflicts={() => openSheet('conflicts')} />
    </main>
  );
  return (
    <div className="shell" data-sidebar={collapsed ? 'collapsed' : 'open'}>
      <SplitPane pane={SIDEBAR_PANE} collapsed={collapsed} first={sidebar} second={work} />
      <SheetHost sheet={sheet} onClose={() => setSheet(null)} reload={reload} onError={setAppError} />
    </div>
  );
}
