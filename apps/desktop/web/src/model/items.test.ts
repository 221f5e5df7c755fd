import { describe, expect, it } from 'vitest';
import { projectOf, requestNamed, shapeOf } from '../test/documents';
import type { Shape } from '../test/documents';
import {
  deleteItem,
  duplicateRequestItem,
  findItem,
  folderPaths,
  idsWithin,
  insertAfter,
  insertItem,
  moveItem,
  parentOf,
  planCrossProjectMove,
  renameItem,
  updateFolder,
} from './items';
import type { Project } from '../contract';
import type { RequestNode } from './items';

// Auth holds a sub-folder Tokens; Health sits at the root.
const base: Shape[] = [['Auth', 'Login', ['Tokens', 'Refresh'], 'Logout'], 'Health', ['Empty']];
const project = projectOf(base);
const New = requestNamed('New');

describe('item operations', () => {
  it.each<[string, (p: Project) => Project, string]>([
    ['insert at the root end', (p) => insertItem(p, null, New), 'Auth[Login Tokens[Refresh] Logout] Health Empty[] New'],
    ['insert into a folder at an index', (p) => insertItem(p, 'Auth', New, 1), 'Auth[Login New Tokens[Refresh] Logout] Health Empty[]'],
    ['insert with an index past the end', (p) => insertItem(p, 'Empty', New, 99), 'Auth[Login Tokens[Refresh] Logout] Health Empty[New]'],
    ['insert with a negative index', (p) => insertItem(p, 'Tokens', New, -3), 'Auth[Login Tokens[New Refresh] Logout] Health Empty[]'],
    ['insert after a nested sibling', (p) => insertAfter(p, 'Refresh', New), 'Auth[Login Tokens[Refresh New] Logout] Health Empty[]'],
    ['rename a nested request', (p) => renameItem(p, 'Refresh', 'Renew'), 'Auth[Login Tokens[Renew] Logout] Health Empty[]'],
    ['delete a folder with everything in it', (p) => deleteItem(p, 'Tokens'), 'Auth[Login Logout] Health Empty[]'],
    ['move down within a list', (p) => moveItem(p, 'Login', 'Auth', 2), 'Auth[Tokens[Refresh] Logout Login] Health Empty[]'],
    ['move into another folder', (p) => moveItem(p, 'Health', 'Tokens', 0), 'Auth[Login Tokens[Health Refresh] Logout] Empty[]'],
    ['move a nested folder to the root', (p) => moveItem(p, 'Tokens', null, 0), 'Tokens[Refresh] Auth[Login Logout] Health Empty[]'],
  ])('%s', (_, change, expected) => {
    expect(shapeOf(change(project))).toBe(expected);
    expect(shapeOf(project)).toBe('Auth[Login Tokens[Refresh] Logout] Health Empty[]');
  });

  it.each<[string, (p: Project) => Project]>([
    ['insert into a request', (p) => insertItem(p, 'Health', New)],
    ['insert into an absent folder', (p) => insertItem(p, 'Gone', New)],
    ['insert after an absent sibling', (p) => insertAfter(p, 'Gone', New)],
    ['rename an absent item', (p) => renameItem(p, 'Gone', 'x')],
    ['update a request as a folder', (p) => updateFolder(p, 'Health', { description: 'x' })],
    ['move an absent item', (p) => moveItem(p, 'Gone', null, 0)],
    ['move a folder into itself', (p) => moveItem(p, 'Auth', 'Auth', 0)],
    ['move a folder into its own sub-folder', (p) => moveItem(p, 'Auth', 'Tokens', 0)],
    ['move into a request', (p) => moveItem(p, 'Login', 'Health', 0)],
  ])('%s leaves the project itself unchanged', (_, change) => {
    expect(change(project)).toBe(project);
  });

  it('finds items in document order and knows their parents', () => {
    expect(findItem(project, 'Refresh')?.name).toBe('Refresh');
    expect([parentOf(project, 'Refresh'), parentOf(project, 'Auth'), parentOf(project, 'Gone')]).toEqual(['Tokens', null, undefined]);
    expect(idsWithin(findItem(project, 'Auth')!)).toEqual(['Auth', 'Login', 'Tokens', 'Refresh', 'Logout']);
    expect(folderPaths(project)).toEqual([
      { id: 'Auth', path: 'Auth' },
      { id: 'Tokens', path: 'Auth / Tokens' },
      { id: 'Empty', path: 'Empty' },
    ]);
  });

  it('merges fields into a folder only', () => {
    const changed = updateFolder(project, 'Tokens', { description: 'Token calls' });
    expect(findItem(changed, 'Tokens')).toMatchObject({ description: 'Token calls', items: [{ id: 'Refresh' }] });
  });

  it.each<[string, string | null, string, string] | [string, string | null, null]>([
    ['Tokens', 'Inbox', 'Auth[Login Logout] Health Empty[]', 'Inbox[Old Tokens[Refresh]] Top'],
    ['Health', null, 'Auth[Login Tokens[Refresh] Logout] Empty[]', 'Inbox[Old] Top Health'],
    ['Gone', null, null],
    ['Health', 'Top', null],
    ['Health', 'Auth', null],
  ])('moving %s to %s of another project', (itemId, folderId, source, target?) => {
    const other = projectOf([['Inbox', 'Old'], 'Top'], 'p2');
    const plan = planCrossProjectMove(project, other, itemId, folderId);
    if (source === null) expect(plan).toBeNull();
    else expect(plan && [shapeOf(plan.source), shapeOf(plan.target)]).toEqual([source, target]);
  });

  it('duplicates a request deeply under new ids', () => {
    const login: RequestNode = {
      ...requestNamed('Login'),
      headers: [{ key: 'Accept', value: 'application/json', enabled: true, description: '' }],
      examples: [{ id: 'ex1', name: 'ok', request: { method: 'GET', url: '', headers: [], body: { mode: 'none' } }, status: 200, headers: [], body: '', savedAt: '' }],
    };
    const copy = duplicateRequestItem(login);
    expect(copy.name).toBe('Login Copy');
    expect(copy.id).not.toBe(login.id);
    expect(copy.examples[0]!.id).not.toBe('ex1');
    copy.headers[0]!.value = 'text/plain';
    expect(login.headers[0]!.value).toBe('application/json');
  });
});
