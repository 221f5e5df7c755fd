// The project menu: the "Project actions" button, a right click on the
// switcher or on the tree's empty space.

import { SEPARATOR } from '../../toolkit';
import type { MenuItem } from '../../toolkit';
import type { MoveTarget } from '../../state';
import { targetMenu } from '../workspaces';

export interface ProjectMenuState {
  readOnly: boolean;
  // The project belongs to a workspace (it has test suites).
  inWorkspace: boolean;
  // Signed in and the project is local.
  canShare: boolean;
  moveTargets: MoveTarget[];
}

export interface ProjectMenuActions {
  newRequest: () => void;
  newFolder: () => void;
  settings: () => void;
  run: () => void;
  suites: () => void;
  exportProject: () => void;
  share: () => void;
  moveProject: (target: MoveTarget) => void;
  chooseMoveTarget: () => void;
  rename: () => void;
  remove: () => void;
}

const item = (label: string, run: () => void): MenuItem => ({ type: 'item', label, run });

export function buildProjectMenu(s: ProjectMenuState, a: ProjectMenuActions): MenuItem[] {
  const views: MenuItem[] = [item('Settings', a.settings), item('Run', a.run)];
  if (s.inWorkspace) views.push(item('Test suites', a.suites));
  views.push(item('Export…', a.exportProject));
  if (s.readOnly) return views;
  if (s.canShare) views.push(item('Share…', a.share));
  if (s.moveTargets.length > 0) views.push({ type: 'submenu', label: 'Move Project To', items: targetMenu(s.moveTargets, a.moveProject, a.chooseMoveTarget) });
  return [item('New request', a.newRequest), item('New folder', a.newFolder), SEPARATOR, ...views, SEPARATOR, item('Rename', a.rename), item('Delete', a.remove)];
}
