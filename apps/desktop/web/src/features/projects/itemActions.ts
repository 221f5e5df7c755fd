// The tree's changes: each is one item operation saved through the
// projects store, after which the open tabs hear what happened to their
// requests.

import { deleteItem, findItem, idsWithin, moveItem, renameItem } from '../../model';
import type { Item } from '../../model';
import { addItem, duplicateItem, useProjectsStore, useTabsStore } from '../../state';
import type { NewItemKind } from '../../state';

const projects = useProjectsStore;
const tabs = useTabsStore;

// A request just made opens, ready for its URL.
function openIfRequest(projectId: string, item: Item | null) {
  if (item?.type === 'request') tabs.getState().openMade(projectId, item);
}

// At the end of the folder (null: the root); a new request opens.
export async function addToTree(projectId: string, parentId: string | null, kind: NewItemKind): Promise<Item | null> {
  const item = await addItem(projects, projectId, parentId, kind);
  openIfRequest(projectId, item);
  return item;
}

export async function duplicateInTree(projectId: string, requestId: string): Promise<Item | null> {
  const copy = await duplicateItem(projects, projectId, requestId);
  openIfRequest(projectId, copy);
  return copy;
}

// A request's tab takes the name as saved, so the rename leaves it clean.
export async function renameInTree(projectId: string, id: string, name: string): Promise<boolean> {
  const stored = await projects.getState().update(projectId, (p) => renameItem(p, id, name));
  if (stored) tabs.getState().rename(id, name);
  return stored !== null;
}

// The tabs of the item and of everything inside it close.
export async function deleteFromTree(projectId: string, id: string): Promise<boolean> {
  const item = projects.getState().projects[projectId] && findItem(projects.getState().projects[projectId]!, id);
  if (!item) return false;
  const stored = await projects.getState().update(projectId, (p) => deleteItem(p, id));
  if (stored) tabs.getState().closeRequests(idsWithin(item));
  return stored !== null;
}

export async function moveWithinTree(projectId: string, id: string, parentId: string | null, index: number): Promise<boolean> {
  return (await projects.getState().update(projectId, (p) => moveItem(p, id, parentId, index))) !== null;
}

// The item's tabs follow it into the other project.
export async function moveToOtherProject(projectId: string, id: string, targetId: string, folderId: string | null): Promise<boolean> {
  const item = projects.getState().projects[projectId] && findItem(projects.getState().projects[projectId]!, id);
  if (!item) return false;
  const moved = await projects.getState().moveToProject(projectId, id, targetId, folderId);
  if (moved) tabs.getState().moveToProject(idsWithin(item), targetId);
  return moved;
}
