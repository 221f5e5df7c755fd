// Pure operations over a project's item tree. Each returns a new document
// and shares every unchanged branch with the old one; an operation that
// changes nothing returns its input itself, so callers can tell.

import type { Item, Project } from '../contract';
import { newUuidV7 } from './uuid';

export type FolderNode = Extract<Item, { type: 'folder' }>;
export type RequestNode = Extract<Item, { type: 'request' }>;

// A project or a folder: whatever holds a list of items.
export interface ItemContainer {
  items: Item[];
}

export interface FolderPath {
  id: string;
  // Folder names from the root, joined by " / ".
  path: string;
}

// The first item with the id in document order: an item before its
// children, children in order.
export function findItem(container: ItemContainer, id: string): Item | undefined {
  for (const item of container.items) {
    if (item.id === id) return item;
    if (item.type === 'folder') {
      const inner = findItem(item, id);
      if (inner) return inner;
    }
  }
  return undefined;
}

// null at the root, the enclosing folder's id when nested, undefined when
// the id is absent.
export function parentOf(container: ItemContainer, id: string, parentId: string | null = null): string | null | undefined {
  for (const item of container.items) {
    if (item.id === id) return parentId;
    if (item.type === 'folder') {
      const inner = parentOf(item, id, item.id);
      if (inner !== undefined) return inner;
    }
  }
  return undefined;
}

// The ids of the item and of everything inside it.
export function idsWithin(item: Item): string[] {
  const out = [item.id];
  if (item.type === 'folder') for (const child of item.items) out.push(...idsWithin(child));
  return out;
}

// Walks the tree; `change` answers undefined to keep an item (and look
// inside it), null to drop it, or its replacement.
function rewrite(items: Item[], change: (item: Item) => Item | null | undefined): Item[] {
  let out: Item[] | null = null;
  for (let i = 0; i < items.length; ++i) {
    const item = items[i]!;
    let next = change(item);
    if (next === undefined) {
      if (item.type === 'folder') {
        const children = rewrite(item.items, change);
        next = children === item.items ? item : { ...item, items: children };
      } else {
        next = item;
      }
    }
    if (next !== item && out === null) out = items.slice(0, i);
    if (out !== null && next !== null) out.push(next);
  }
  return out ?? items;
}

function rewriteProject(project: Project, change: (item: Item) => Item | null | undefined): Project {
  const items = rewrite(project.items, change);
  return items === project.items ? project : { ...project, items };
}

function clampIndex(index: number | undefined, length: number): number {
  if (index === undefined || Number.isNaN(index)) return length;
  return Math.min(Math.max(Math.trunc(index), 0), length);
}

// Into the root list (parent null) or the folder with that id, at the end
// or at the index clamped into the list. A parent that is a request or no
// item at all changes nothing.
export function insertItem(project: Project, parentId: string | null, item: Item, index?: number): Project {
  const put = (list: Item[]) => {
    const at = clampIndex(index, list.length);
    return [...list.slice(0, at), item, ...list.slice(at)];
  };
  if (parentId === null) return { ...project, items: put(project.items) };
  if (findItem(project, parentId)?.type !== 'folder') return project;
  return rewriteProject(project, (it) => (it.id === parentId && it.type === 'folder' ? { ...it, items: put(it.items) } : undefined));
}

// Directly after the sibling, in the sibling's own list.
export function insertAfter(project: Project, siblingId: string, item: Item): Project {
  const parentId = parentOf(project, siblingId);
  if (parentId === undefined) return project;
  const list = parentId === null ? project.items : (findItem(project, parentId) as FolderNode).items;
  return insertItem(project, parentId, item, list.findIndex((it) => it.id === siblingId) + 1);
}

export function renameItem(project: Project, id: string, name: string): Project {
  return rewriteProject(project, (it) => (it.id === id ? { ...it, name } : undefined));
}

// Replaces the item with the same id.
export function replaceItem(project: Project, item: Item): Project {
  return rewriteProject(project, (it) => (it.id === item.id ? item : undefined));
}

export type FolderFields = Partial<Omit<FolderNode, 'type' | 'id'>>;

// Merged into the folder only when the id names a folder.
export function updateFolder(project: Project, folderId: string, fields: FolderFields): Project {
  return rewriteProject(project, (it) => (it.id === folderId && it.type === 'folder' ? { ...it, ...fields } : undefined));
}

// Removed at every level, with everything inside it.
export function deleteItem(project: Project, id: string): Project {
  return rewriteProject(project, (it) => (it.id === id ? null : undefined));
}

// Into the root (parent null) or a folder, at the index of the target list
// as it is once the item has left its place. Unchanged for an absent item,
// a parent that is the item itself, no folder, or lies inside the item.
export function moveItem(project: Project, itemId: string, parentId: string | null, index: number): Project {
  const item = findItem(project, itemId);
  if (!item || parentId === itemId) return project;
  if (parentId !== null) {
    if (findItem(project, parentId)?.type !== 'folder') return project;
    if (item.type === 'folder' && findItem(item, parentId)) return project;
  }
  return insertItem(deleteItem(project, itemId), parentId, item, index);
}

export interface CrossProjectMove {
  source: Project;
  target: Project;
}

// The item leaves the source and goes to the end of the target's folder or
// root, with its ids unchanged; null when the item is not in the source or
// the folder is no folder of the target.
export function planCrossProjectMove(
  source: Project,
  target: Project,
  itemId: string,
  targetFolderId: string | null,
): CrossProjectMove | null {
  const item = findItem(source, itemId);
  if (!item) return null;
  if (targetFolderId !== null && findItem(target, targetFolderId)?.type !== 'folder') return null;
  return { source: deleteItem(source, itemId), target: insertItem(target, targetFolderId, item) };
}

// Every folder in document order with its path.
export function folderPaths(container: ItemContainer, prefix = ''): FolderPath[] {
  const out: FolderPath[] = [];
  for (const item of container.items) {
    if (item.type !== 'folder') continue;
    const path = prefix ? `${prefix} / ${item.name}` : item.name;
    out.push({ id: item.id, path }, ...folderPaths(item, path));
  }
  return out;
}

const emptyScripts = () => ({ preRequest: '', test: '' });

export function newRequestItem(name: string): RequestNode {
  return {
    type: 'request',
    id: newUuidV7(),
    name,
    description: '',
    method: 'GET',
    url: '',
    headers: [],
    body: { mode: 'none' },
    auth: { type: 'inherit' },
    scripts: emptyScripts(),
    examples: [],
    tlsVerification: 'inherit',
  };
}

export function newFolderItem(name: string): FolderNode {
  return {
    type: 'folder',
    id: newUuidV7(),
    name,
    description: '',
    auth: { type: 'inherit' },
    scripts: emptyScripts(),
    items: [],
  };
}

// A deep copy under a new id, named with " Copy", every example under a
// new id too.
export function duplicateRequestItem(request: RequestNode): RequestNode {
  const copy = structuredClone(request);
  copy.id = newUuidV7();
  copy.name = `${request.name} Copy`;
  copy.examples = copy.examples.map((example) => ({ ...example, id: newUuidV7() }));
  return copy;
}
