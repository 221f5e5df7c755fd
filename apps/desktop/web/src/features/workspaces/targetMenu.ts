// "Move Project To": this computer first, then the workspaces, with a
// separator only between two groups that are both there. Past
// MENU_CHOICES_MOST workspaces one entry stands for them, which opens the
// sheet that picks among them.

import { MENU_CHOICES_MOST, SEPARATOR } from '../../toolkit';
import type { MenuItem } from '../../toolkit';
import type { MoveTarget } from '../../state';

export const CHOOSE_WORKSPACE = 'Choose Workspace…';

export function targetMenu(targets: MoveTarget[], choose: (target: MoveTarget) => void, chooseAmong: () => void): MenuItem[] {
  const entry = (target: MoveTarget): MenuItem => ({ type: 'item', label: target.label, run: () => choose(target) });
  const local = targets.filter((t) => t.workspaceId === null).map(entry);
  const workspaces = targets.filter((t) => t.workspaceId !== null);
  const shared: MenuItem[] =
    workspaces.length > MENU_CHOICES_MOST ? [{ type: 'item', label: CHOOSE_WORKSPACE, run: chooseAmong }] : workspaces.map(entry);
  return local.length > 0 && shared.length > 0 ? [...local, SEPARATOR, ...shared] : [...local, ...shared];
}
