// The context menu of a tree item, and its "Move to" places.

import { findItem, folderPaths, idsWithin, parentOf } from '../../model';
import type { Project } from '../../model';
import { MENU_PLACES_MOST, SEPARATOR } from '../../toolkit';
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

// A place of one project an item may go to: its root (folderId null) or a
// folder, by the label "Move to" shows.
export interface Place {
  label: string;
  folderId: string | null;
}

// Choosing among more places of one project than the menu lists: a sheet
// of them all, whose choice goes to `choose`.
export type ChooseAmong = (places: Place[], choose: (folderId: string | null) => void) => void;

export const rootLabel = (name: string) => `${name} (root)`;

// The entry that stands for the other projects when there are too many to
// list: it opens the sheet that picks one by a windowed select.
export const ANOTHER_PROJECT = 'Another project…';
// The entry that stands for a project's places past MENU_PLACES_MOST.
const CHOOSE_FOLDER = 'Choose folder…';

// The places as entries, one each, or past MENU_PLACES_MOST the one entry
// that opens the sheet of them.
function placeEntries(places: Place[], choose: (folderId: string | null) => void, among: ChooseAmong): MenuItem[] {
  if (places.length > MENU_PLACES_MOST) return [entry(CHOOSE_FOLDER, () => among(places, choose))];
  return places.map((place) => entry(place.label, () => choose(place.folderId)));
}

// The places in this project: its root, unless the item is there already,
// then every folder but the item's own, anything inside the item, and the
// item itself.
export function placesHere(project: Project, itemId: string, choose: MoveChoice, among: ChooseAmong): MenuItem[] {
  const item = findItem(project, itemId);
  if (!item) return [];
  const parent = parentOf(project, itemId) ?? null;
  const excluded = new Set(idsWithin(item));
  if (parent !== null) excluded.add(parent);
  const here: Place[] = [];
  if (parent !== null) here.push({ label: rootLabel(project.name), folderId: null });
  for (const folder of folderPaths(project)) {
    if (!excluded.has(folder.id)) here.push({ label: folder.path, folderId: folder.id });
  }
  return placeEntries(here, (folderId) => choose(null, folderId), among);
}

// Every place of a project: its root, then its folders.
export function placesOf(project: Project): Place[] {
  return [{ label: rootLabel(project.name), folderId: null }, ...folderPaths(project).map((folder) => ({ label: folder.path, folderId: folder.id }))];
}

// One submenu per group and, in it, per project, holding that project's
// root and folders.
export function placesInOthers(others: OtherProject[], choose: MoveChoice, among: ChooseAmong): MenuItem[] {
  const groups: MenuItem[] = [];
  const byGroup = new Map<string, MenuItem[]>();
  for (const { group, project: other } of others) {
    let items = byGroup.get(group);
    if (!items) {
      byGroup.set(group, (items = []));
      groups.push({ type: 'submenu', label: group, items });
    }
    items.push({ type: 'submenu', label: other.name, items: placeEntries(placesOf(other), (folderId) => choose(other.id, folderId), among) });
  }
  return groups;
}

// "Move to": the places here, then those elsewhere, a separator between
// them only when both have entries.
export function moveToMenu(here: MenuItem[], elsewhere: MenuItem[]): MenuItem[] {
  return here.length > 0 && elsewhere.length > 0 ? [...here, SEPARATOR, ...elsewhere] : [...here, ...elsewhere];
}
