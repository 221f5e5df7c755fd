import { describe, expect, it } from 'vitest';
import { itemOf, projectOf, requestNamed } from '../../test/documents';
import { moveItem, renameItem } from '../../model';
import { shapeOf } from '../../test/documents';
import { buildNodes, visibleRows } from './treeModel';
import type { TreeNode } from './treeModel';
import { dropPosition, dropTarget } from './dropTarget';
import type { DropPosition } from './dropTarget';

const names = (nodes: TreeNode[]): string =>
  nodes.map((n) => (n.children ? `${n.name}[${names(n.children)}]` : n.name)).join(' ');

describe('the filter', () => {
  const project = projectOf([
    ['Users', 'List', 'Create', ['Roles', 'Grant']],
    ['Admin', 'Reset user password', 'Audit', 'List USERS', ['Nested', 'Superuser']],
    'Health',
    ['Empty'],
  ]);

  it.each([
    ['user', 'Users[List Create Roles[Grant]] Admin[Reset user password List USERS Nested[Superuser]]'],
    ['  USER ', 'Users[List Create Roles[Grant]] Admin[Reset user password List USERS Nested[Superuser]]'],
    ['', 'Users[List Create Roles[Grant]] Admin[Reset user password Audit List USERS Nested[Superuser]] Health Empty[]'],
    ['get', ''],
    ['empty', 'Empty[]'],
  ])('%j keeps %s', (filter, expected) => {
    expect(names(buildNodes(project.items, filter))).toBe(expected);
  });

  // Nodes are kept per item object; an edit makes new objects on its path.
  it('shows an edit at once, filtered or not', () => {
    buildNodes(project.items, 'user');
    const renamed = renameItem(project, 'List', 'List users');
    expect([names(buildNodes(renamed.items, 'user')), names(buildNodes(renamed.items, ''))]).toEqual([
      'Users[List users Create Roles[Grant]] Admin[Reset user password List USERS Nested[Superuser]]',
      'Users[List users Create Roles[Grant]] Admin[Reset user password Audit List USERS Nested[Superuser]] Health Empty[]',
    ]);
  });

  it('searches names only, never the method or the URL', () => {
    const items = [{ ...requestNamed('Login', 'r1', 'POST'), url: 'https://post.test' }];
    expect(buildNodes(items, 'post')).toEqual([]);
    expect(buildNodes(items, '')[0]?.label).toBe('POST Login');
  });

  it('lists visible rows with their level, parent and place, skipping collapsed folders', () => {
    const nodes = buildNodes([itemOf(['A', 'a1', ['B', 'b1']]), itemOf('c')], '');
    const rows = visibleRows(nodes, (id) => id !== 'B');
    expect(Array.from({ length: rows.length }, (_, i) => rows.row(i)).map((r) => [r.node.id, r.level, r.parentId, r.end, `${r.position}/${r.siblings}`])).toEqual([
      ['A', 0, null, 3, '1/2'],
      ['a1', 1, 'A', 2, '1/2'],
      ['B', 1, 'A', 3, '2/2'],
      ['c', 0, null, 4, '2/2'],
    ]);
  });
});

describe('dropping', () => {
  it.each<['folder' | 'request', number, number, DropPosition]>([
    ['folder', 5, 24, 'before'],
    ['folder', 12, 24, 'inside'],
    ['folder', 19, 24, 'after'],
    ['request', 11.9, 24, 'before'],
    ['request', 12, 24, 'after'],
    ['folder', 3, 0, 'inside'],
    ['request', Number.NaN, 24, 'after'],
  ])('a %s row at %d of %d px is %s', (kind, offset, height, expected) => {
    expect(dropPosition(kind, offset, height)).toBe(expected);
  });

  // Root: A[a1 a2 B[b1]] r1 r2 E[]
  const project = projectOf([['A', 'a1', 'a2', ['B', 'b1']], 'r1', 'r2', ['E']]);

  it.each<[string, string, DropPosition, string | null]>([
    ['r2', 'r1', 'after', null],
    ['r2', 'r1', 'before', 'A[a1 a2 B[b1]] r2 r1 E[]'],
    ['r1', 'r2', 'after', 'A[a1 a2 B[b1]] r2 r1 E[]'],
    ['r1', 'r2', 'before', null],
    ['r1', 'r1', 'after', null],
    ['A', 'b1', 'before', null],
    ['A', 'B', 'inside', null],
    ['B', 'A', 'inside', null],
    ['a1', 'A', 'inside', 'A[a2 B[b1] a1] r1 r2 E[]'],
    ['r1', 'A', 'inside', 'A[a1 a2 B[b1] r1] r2 E[]'],
    ['r1', 'E', 'inside', 'A[a1 a2 B[b1]] r2 E[r1]'],
    ['r1', 'r2', 'inside', null],
    ['b1', 'A', 'before', 'b1 A[a1 a2 B[]] r1 r2 E[]'],
    ['a2', 'r2', 'after', 'A[a1 B[b1]] r1 r2 a2 E[]'],
    ['gone', 'r2', 'after', null],
  ])('%s dropped %2$s %3$s gives %4$s', (dragged, row, position, expected) => {
    const place = dropTarget(project, dragged, row, position);
    expect(place && shapeOf(moveItem(project, dragged, place.parentId, place.index))).toBe(expected);
  });
});
