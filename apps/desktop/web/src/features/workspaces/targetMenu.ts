// "Move Project To": this computer first, then the workspaces, with a
// separator only between two groups that are both there.

import { SEPARATOR } from '../../toolkit';
import type { MenuItem } from '../../toolkit';
import type { MoveTarget } from '../../state';

export function targetMenu(targets: MoveTarget[], choose: (target: MoveTarget) => void): MenuItem[] {
  const entry = (target: MoveTarget): MenuItem => ({ type: 'item', label: target.label, run: () => choose(target) });
  const local = targets.filter((t) => t.workspaceId === null).map(entry);
  const shared = targets.filter((t) => t.workspaceId !== null).map(entry);
  return local.length > 0 && shared.length > 0 ? [...local, SEPARATOR, ...shared] : [...local, ...shared];
}
