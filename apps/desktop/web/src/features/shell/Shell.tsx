// The window's frame: the sidebar beside the work area, the status bar, the
// application menu and the native window theme.

import { useEffect, useMemo, useState } from 'react';
import { appInfo, errorMessage } from '../../commands';
import type { AppInfo } from '../../model';
import { shellPort } from '../../platform';
import { setAppMenu, SIDEBAR_PANE, SidebarIcon, SplitPane } from '../../toolkit';
import { useLayoutStore, useThemeStore } from '../../state';
import { buildAppMenu } from './appMenu';
import { StatusBar } from './StatusBar';
import type { StatusError } from './StatusBar';
import { ThemeToggle } from './ThemeToggle';

const BACKEND_ERROR = 'Could not reach the app backend: ';
export const STARTED_MARK = 'quorvane:started';
const NO_TAB_HINT = 'Open a request from the sidebar, or create one with the + button.';

function SidebarToggle({ onToggle }: { onToggle: () => void }) {
  return (
    <button type="button" className="icon-button" aria-label="Toggle sidebar" title="Toggle sidebar" onClick={onToggle}>
      <SidebarIcon />
    </button>
  );
}

export function Shell() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [infoError, setInfoError] = useState<string | null>(null);
  const [appError, setAppError] = useState<string | null>(null);
  const [menuError, setMenuError] = useState<string | null>(null);
  const theme = useThemeStore((s) => s.preference);
  const setTheme = useThemeStore((s) => s.setPreference);
  const collapsed = useLayoutStore((s) => s.sidebarCollapsed);
  const toggleSidebar = useLayoutStore((s) => s.toggleSidebar);

  useEffect(() => {
    let live = true;
    appInfo().then(
      (answer) => live && setInfo(answer),
      (failure: unknown) => live && setInfoError(errorMessage(failure)),
    );
    return () => {
      live = false;
    };
  }, []);

  // Marks the first frame with the start-up answer on screen, which the
  // start-up benchmark reads (bench/startup).
  useEffect(() => {
    if (info) requestAnimationFrame(() => performance.mark(STARTED_MARK));
  }, [info]);

  // "system" leaves the window to follow the desktop.
  useEffect(() => {
    shellPort()
      .operation('window.setTheme', { theme: theme === 'system' ? null : theme })
      .catch((failure: unknown) => setAppError(errorMessage(failure)));
  }, [theme]);

  const menu = useMemo(() => {
    const windowOperation = (name: 'window.close' | 'window.minimize' | 'window.toggleMaximize') => () => {
      shellPort()
        .operation(name, {})
        .catch((failure: unknown) => setAppError(errorMessage(failure)));
    };
    return buildAppMenu({
      theme,
      setTheme,
      toggleSidebar,
      quit: windowOperation('window.close'),
      minimize: windowOperation('window.minimize'),
      toggleMaximize: windowOperation('window.toggleMaximize'),
    });
  }, [theme, setTheme, toggleSidebar]);

  useEffect(() => {
    setAppMenu(menu).then(
      () => setMenuError(null),
      (failure: unknown) => setMenuError(errorMessage(failure)),
    );
  }, [menu]);

  const errors: StatusError[] = [];
  if (infoError) errors.push({ text: BACKEND_ERROR + infoError, dismiss: () => setInfoError(null) });
  if (appError) errors.push({ text: appError, dismiss: () => setAppError(null) });
  if (menuError) errors.push({ text: menuError, dismiss: () => setMenuError(null) });

  const sidebar = (
    <aside className="shell-sidebar" aria-label="Sidebar">
      <div className="shell-sidebar-top">
        <SidebarToggle onToggle={toggleSidebar} />
      </div>
    </aside>
  );
  const work = (
    <main className="shell-work">
      <div className="shell-toolbar">
        {collapsed && <SidebarToggle onToggle={toggleSidebar} />}
        <span className="shell-spacer" />
        <ThemeToggle />
      </div>
      <div className="shell-content">
        <p className="shell-hint">{NO_TAB_HINT}</p>
      </div>
      <StatusBar info={info} errors={errors} />
    </main>
  );
  return (
    <div className="shell" data-sidebar={collapsed ? 'collapsed' : 'open'}>
      <SplitPane pane={SIDEBAR_PANE} collapsed={collapsed} first={sidebar} second={work} />
    </div>
  );
}
