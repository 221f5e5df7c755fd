// The tree as the sidebar shows it: nodes built from a project's items
// after filtering, and the visible rows in document order, descending only
// into expanded folders.

import type { Item } from '../../model';

export interface TreeNode {
  id: string;
  kind: 'folder' | 'request';
  name: string;
  // A folder's name, or a request's method, a space and its name.
  label: string;
  method?: string;
  // Folders only; possibly empty.
  children?: TreeNode[];
}

export interface TreeRow {
  node: TreeNode;
  // From 0 at the top level.
  level: number;
  parentId: string | null;
  // Index of the first row after this node's visible subtree.
  end: number;
  // Place among its siblings, from 1, and their number.
  position: number;
  siblings: number;
}

function nodeOf(item: Item, children?: TreeNode[]): TreeNode {
  if (item.type === 'request') return { id: item.id, kind: 'request', name: item.name, label: `${item.method} ${item.name}`, method: item.method };
  return { id: item.id, kind: 'folder', name: item.name, label: item.name, children: children ?? item.items.map((i) => nodeOf(i)) };
}

// A folder whose name matches stays whole; one that does not stays with
// its matching descendants only, or goes when it has none. Only names are
// searched: not methods, not URLs.
function filtered(items: Item[], text: string): TreeNode[] {
  const out: TreeNode[] = [];
  for (const item of items) {
    const matches = item.name.toLowerCase().includes(text);
    if (item.type === 'request') {
      if (matches) out.push(nodeOf(item));
    } else if (matches) {
      out.push(nodeOf(item));
    } else {
      const children = filtered(item.items, text);
      if (children.length > 0) out.push(nodeOf(item, children));
    }
  }
  return out;
}

export const filterText = (raw: string) => raw.trim().toLowerCase();

export function buildNodes(items: Item[], rawFilter: string): TreeNode[] {
  const text = filterText(rawFilter);
  return text === '' ? items.map((i) => nodeOf(i)) : filtered(items, text);
}

// `isExpanded` decides for folders; with a filter every folder shows open.
export function visibleRows(nodes: TreeNode[], isExpanded: (id: string) => boolean): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (list: TreeNode[], level: number, parentId: string | null) => {
    list.forEach((node, i) => {
      const row: TreeRow = { node, level, parentId, end: 0, position: i + 1, siblings: list.length };
      rows.push(row);
      if (node.children && isExpanded(node.id)) walk(node.children, level + 1, node.id);
      row.end = rows.length;
    });
  };
  walk(nodes, 0, null);
  return rows;
}
