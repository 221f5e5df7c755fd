// Where a dragged item would land when dropped on a row, or nowhere.

import { findItem, parentOf } from '../../model';
import type { Project } from '../../model';

export type DropPosition = 'before' | 'after' | 'inside';

export interface DropPlace {
  parentId: string | null;
  // In the target list as it is once the item has left its place.
  index: number;
}

// From the pointer's height in the row: a folder row has a middle band
// for "inside", a request row only halves. A row without height, or an
// offset that is no number, counts as its middle.
export function dropPosition(kind: 'folder' | 'request', offsetY: number, height: number): DropPosition {
  const ratio = offsetY / height;
  if (!(height > 0) || !Number.isFinite(ratio)) return kind === 'folder' ? 'inside' : 'after';
  if (kind === 'folder') return ratio < 0.25 ? 'before' : ratio > 0.75 ? 'after' : 'inside';
  return ratio < 0.5 ? 'before' : 'after';
}

// Nothing for a drop that would change nothing or cannot be: onto itself,
// into its own inside, after the last item of its own folder.
export function dropTarget(project: Project, draggedId: string, rowId: string, position: DropPosition): DropPlace | null {
  const dragged = findItem(project, draggedId);
  const row = findItem(project, rowId);
  if (!dragged || !row || dragged.id === row.id) return null;
  if (dragged.type === 'folder' && findItem(dragged, rowId)) return null;
  const draggedParent = parentOf(project, draggedId)!;
  if (position === 'inside') {
    if (row.type !== 'folder') return null;
    const inThere = draggedParent === row.id;
    if (inThere && row.items.at(-1)?.id === draggedId) return null;
    return { parentId: row.id, index: row.items.length - (inThere ? 1 : 0) };
  }
  const parentId = parentOf(project, rowId)!;
  const list = parentId === null ? project.items : (findItem(project, parentId) as { items: Project['items'] }).items;
  let index = list.findIndex((it) => it.id === rowId) + (position === 'after' ? 1 : 0);
  if (draggedParent === parentId) {
    const own = list.findIndex((it) => it.id === draggedId);
    if (own < index) index -= 1;
    if (index === own) return null;
  }
  return { parentId, index };
}
