// The context menu of a tree item, and its "Move to" places.

import { findItem, folderPaths, idsWithin, parentOf } from '../../model';
import type { Project } from '../../model';
import { SEPARATOR } from '../../toolkit';
import type { MenuItem } from '../../toolkit';

export interface ItemMenuActions {
  open: () => void;
  settings: () => void;
  rename: () => void;
  duplicate: () => void;
  remove: () => void;
  newRequest: () => void;
  newFolder: () => void;
}

export interface ItemMenuInput {
  kind: 'folder' | 'request';
  readOnly: boolean;
  // The entries of "Move to" and of "Move Project To"; an empty list leaves
  // the entry out.
  moveTo: MenuItem[];
  moveProject: MenuItem[];
  actions: ItemMenuActions;
}

const entry = (label: string, run: () => void, accelerator?: string): MenuItem =>
  accelerator ? { type: 'item', label, run, accelerator } : { type: 'item', label, run };

export function itemMenu({ kind, readOnly, moveTo, moveProject, actions }: ItemMenuInput): MenuItem[] {
  if (readOnly) return kind === 'request' ? [entry('Open', actions.open)] : [entry('Settings', actions.settings)];
  const moves: MenuItem[] = [];
  if (moveTo.length > 0) moves.push({ type: 'submenu', label: 'Move to', items: moveTo });
  if (moveProject.length > 0) moves.push({ type: 'submenu', label: 'Move Project To', items: moveProject });
  if (kind === 'request') {
    return [
      entry('Open', actions.open),
      entry('Rename', actions.rename, 'F2'),
      entry('Duplicate', actions.duplicate),
      ...moves,
      SEPARATOR,
      entry('Delete', actions.remove),
    ];
  }
  return [
    entry('New request', actions.newRequest),
    entry('New folder', actions.newFolder),
    SEPARATOR,
    entry('Settings', actions.settings),
    entry('Rename', actions.rename, 'F2'),
    ...moves,
    SEPARATOR,
    entry('Delete', actions.remove),
  ];
}

export interface OtherProject {
  group: string;
  project: Project;
}

// folderId null is the root of that project; projectId null this project.
export type MoveChoice = (projectId: string | null, folderId: string | null) => void;

const rootLabel = (project: Project) => `${project.name} (root)`;

// First the places in this project (not where the item already is, not
// the item or anything inside it); then, one submenu per group and per
// project, the places in the other projects.
export function moveToMenu(project: Project, itemId: string, others: OtherProject[], choose: MoveChoice): MenuItem[] {
  const item = findItem(project, itemId);
  if (!item) return [];
  const parent = parentOf(project, itemId) ?? null;
  const excluded = new Set(idsWithin(item));
  if (parent !== null) excluded.add(parent);
  const here: MenuItem[] = [];
  if (parent !== null) here.push(entry(rootLabel(project), () => choose(null, null)));
  for (const folder of folderPaths(project)) {
    if (!excluded.has(folder.id)) here.push(entry(folder.path, () => choose(null, folder.id)));
  }
  const groups: MenuItem[] = [];
  const byGroup = new Map<string, MenuItem[]>();
  for (const { group, project: other } of others) {
    let items = byGroup.get(group);
    if (!items) {
      byGroup.set(group, (items = []));
      groups.push({ type: 'submenu', label: group, items });
    }
    items.push({
      type: 'submenu',
      label: other.name,
      items: [
        entry(rootLabel(other), () => choose(other.id, null)),
        ...folderPaths(other).map((folder) => entry(folder.path, () => choose(other.id, folder.id))),
      ],
    });
  }
  return here.length > 0 && groups.length > 0 ? [...here, SEPARATOR, ...groups] : [...here, ...groups];
}
