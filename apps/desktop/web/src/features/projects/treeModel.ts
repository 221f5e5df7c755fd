// The tree as the sidebar shows it: nodes built from a project's items
// after filtering, and the visible rows in document order, descending only
// into expanded folders.

import type { Item } from '../../model';
import { lineText } from '../../toolkit';

export interface TreeNode {
  id: string;
  kind: 'folder' | 'request';
  name: string;
  // The name in lower case, for the filter.
  lower: string;
  // A folder's name, or a request's method, a space and its name, the name
  // as far as its row shows it.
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

// Items are never changed in place (an edit makes new objects along its
// path), so the node of an item object holds while the object lives: a
// large project's unchanged items keep their nodes, and the filter lowers
// no name twice.
const nodes = new WeakMap<Item, TreeNode>();

function nodeOf(item: Item): TreeNode {
  let node = nodes.get(item);
  if (node) return node;
  const { id, name } = item;
  const lower = name.toLowerCase();
  node =
    item.type === 'request'
      ? { id, kind: 'request', name, lower, label: `${item.method} ${lineText(name)}`, method: item.method }
      : { id, kind: 'folder', name, lower, label: lineText(name), children: item.items.map(nodeOf) };
  nodes.set(item, node);
  return node;
}

// A folder whose name matches stays whole; one that does not stays with
// its matching descendants only, or goes when it has none. Only names are
// searched: not methods, not URLs.
function filtered(list: TreeNode[], text: string): TreeNode[] {
  const out: TreeNode[] = [];
  for (const node of list) {
    if (node.lower.includes(text)) out.push(node);
    else if (node.children) {
      const children = filtered(node.children, text);
      if (children.length === 0) continue;
      // Every child kept whole keeps the folder whole too.
      const whole = children.length === node.children.length && children.every((c, i) => c === node.children![i]);
      out.push(whole ? node : { ...node, children });
    }
  }
  return out;
}

export const filterText = (raw: string) => raw.trim().toLowerCase();

export function buildNodes(items: Item[], rawFilter: string): TreeNode[] {
  const text = filterText(rawFilter);
  const whole = items.map(nodeOf);
  return text === '' ? whole : filtered(whole, text);
}

// The visible rows, kept as columns: a project of ten thousand requests
// makes a list on every keystroke of the filter, and only the few rows in
// view ever become `TreeRow` records.
export class RowList {
  readonly nodes: TreeNode[] = [];
  readonly levels: number[] = [];
  // The parent's row, -1 at the top level.
  readonly parents: number[] = [];
  readonly ends: number[] = [];
  readonly positions: number[] = [];
  readonly sizes: number[] = [];

  get length(): number {
    return this.nodes.length;
  }

  row(index: number): TreeRow {
    const parent = this.parents[index]!;
    return {
      node: this.nodes[index]!,
      level: this.levels[index]!,
      parentId: parent < 0 ? null : this.nodes[parent]!.id,
      end: this.ends[index]!,
      position: this.positions[index]!,
      siblings: this.sizes[index]!,
    };
  }

  // The row of a node id, or -1.
  indexOf(id: string | null): number {
    if (id === null) return -1;
    return this.nodes.findIndex((node) => node.id === id);
  }
}

// `isExpanded` decides for folders; with a filter every folder shows open.
export function visibleRows(list: TreeNode[], isExpanded: (id: string) => boolean): RowList {
  const rows = new RowList();
  const walk = (siblings: TreeNode[], level: number, parent: number) => {
    for (let i = 0; i < siblings.length; ++i) {
      const node = siblings[i]!;
      const index = rows.nodes.length;
      rows.nodes.push(node);
      rows.levels.push(level);
      rows.parents.push(parent);
      rows.ends.push(0);
      rows.positions.push(i + 1);
      rows.sizes.push(siblings.length);
      if (node.children && isExpanded(node.id)) walk(node.children, level + 1, index);
      rows.ends[index] = rows.nodes.length;
    }
  };
  walk(list, 0, -1);
  return rows;
}
