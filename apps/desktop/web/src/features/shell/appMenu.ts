// The application menu, built again whenever what it shows changes. The
// shell runs on Linux: its own "Quit Quorvane", only the clipboard entries
// in Edit, and plain Minimize and Maximize entries in Window.

import { MENU_CHOICES_MOST, SEPARATOR } from '../../toolkit';
import type { MenuItem } from '../../toolkit';
import type { Indent, Layout, ThemePreference } from '../../platform';
import type { MoveTarget } from '../../state';
import type { Workspace } from '../../model';
import { CHOOSE_WORKSPACE, targetMenu } from '../workspaces';

export interface AppMenuState {
  theme: ThemePreference;
  layout: Layout;
  indent: Indent;
  hasProject: boolean;
  // A project is selected and it is not read-only.
  writable: boolean;
  savableTab: boolean;
  requestTab: boolean;
  signedIn: boolean;
  isAdmin: boolean;
  // Signed in and the selected project is local.
  canShare: boolean;
  moveTargets: MoveTarget[];
  workspaces: Workspace[];
}

export interface AppMenuActions {
  checkForUpdates: () => void;
  openImprint: () => void;
  openPrivacy: () => void;
  openSettings: () => void;
  quit: () => void;
  newRequest: () => void;
  newProject: () => void;
  importFile: () => void;
  exportProject: () => void;
  shareProject: () => void;
  moveProject: (target: MoveTarget) => void;
  // The sheets that pick a target or a workspace from more than a menu lists.
  chooseMoveTarget: () => void;
  chooseMembers: () => void;
  save: () => void;
  closeTab: () => void;
  setTheme: (preference: ThemePreference) => void;
  setLayout: (layout: Layout) => void;
  setIndent: (indent: Indent) => void;
  toggleSidebar: () => void;
  send: () => void;
  signIn: () => void;
  signOut: () => void;
  openInvites: () => void;
  openMembers: (workspaceId: string) => void;
  newWorkspace: () => void;
  syncNow: () => void;
  minimize: () => void;
  toggleMaximize: () => void;
}

const item = (label: string, run: () => void, enabled = true, accelerator?: string): MenuItem =>
  accelerator ? { type: 'item', label, run, enabled, accelerator } : { type: 'item', label, run, enabled };

function checks<T>(choices: [T, string][], current: T, choose: (value: T) => void): MenuItem[] {
  return choices.map(([value, label]) => ({ type: 'check' as const, label, checked: current === value, run: () => choose(value) }));
}

export function buildAppMenu(s: AppMenuState, a: AppMenuActions): MenuItem[] {
  let members: MenuItem[];
  if (!s.signedIn || s.workspaces.length === 0) members = [item('No workspaces', () => {}, false)];
  else if (s.workspaces.length > MENU_CHOICES_MOST) members = [item(CHOOSE_WORKSPACE, a.chooseMembers)];
  else members = s.workspaces.map((w) => item(w.name, () => a.openMembers(w.id)));
  const file: MenuItem[] = [
    item('New request', a.newRequest, s.writable, 'CmdOrCtrl+N'),
    item('New project', a.newProject, true, 'CmdOrCtrl+Shift+N'),
    SEPARATOR,
    item('Import…', a.importFile, true, 'CmdOrCtrl+O'),
    item('Export…', a.exportProject, s.hasProject, 'CmdOrCtrl+Shift+E'),
    item('Share Project…', a.shareProject, s.canShare),
  ];
  if (s.moveTargets.length > 0) file.push({ type: 'submenu', label: 'Move Project To', items: targetMenu(s.moveTargets, a.moveProject, a.chooseMoveTarget) });
  file.push(SEPARATOR, item('Save', a.save, s.savableTab && s.writable, 'CmdOrCtrl+S'), SEPARATOR, item('Close tab', a.closeTab, true, 'CmdOrCtrl+W'));

  return [
    {
      type: 'submenu',
      label: 'Quorvane',
      items: [
        { type: 'predefined', item: 'About' },
        item('Check for Updates…', a.checkForUpdates),
        SEPARATOR,
        item('Impressum', a.openImprint),
        item('Datenschutz', a.openPrivacy),
        SEPARATOR,
        item('Settings…', a.openSettings, s.hasProject, 'CmdOrCtrl+Comma'),
        SEPARATOR,
        item('Quit Quorvane', a.quit, true, 'CmdOrCtrl+Q'),
      ],
    },
    { type: 'submenu', label: 'File', items: file },
    {
      type: 'submenu',
      label: 'Edit',
      items: [
        { type: 'predefined', item: 'Cut' },
        { type: 'predefined', item: 'Copy' },
        { type: 'predefined', item: 'Paste' },
        { type: 'predefined', item: 'SelectAll' },
      ],
    },
    {
      type: 'submenu',
      label: 'View',
      items: [
        {
          type: 'submenu',
          label: 'Theme',
          items: checks<ThemePreference>([['system', 'System'], ['light', 'Light'], ['dark', 'Dark']], s.theme, a.setTheme),
        },
        { type: 'submenu', label: 'Layout', items: checks<Layout>([['stacked', 'Stacked'], ['side', 'Side by side']], s.layout, a.setLayout) },
        { type: 'submenu', label: 'Indentation', items: checks<Indent>([[2, '2 spaces'], [4, '4 spaces']], s.indent, a.setIndent) },
        SEPARATOR,
        item('Toggle sidebar', a.toggleSidebar, true, 'CmdOrCtrl+Backslash'),
      ],
    },
    { type: 'submenu', label: 'Request', items: [item('Send', a.send, s.requestTab, 'CmdOrCtrl+Enter')] },
    {
      type: 'submenu',
      label: 'Account',
      items: [
        item('Sign In…', a.signIn, !s.signedIn),
        item('Sign Out', a.signOut, s.signedIn),
        SEPARATOR,
        item('Invites…', a.openInvites, s.isAdmin),
        { type: 'submenu', label: 'Workspace Members', items: members },
        item('New Workspace…', a.newWorkspace, s.signedIn),
        item('Sync Now', a.syncNow, s.signedIn),
      ],
    },
    {
      type: 'submenu',
      label: 'Window',
      items: [item('Minimize', a.minimize, true, 'CmdOrCtrl+M'), item('Maximize', a.toggleMaximize)],
    },
  ];
}
