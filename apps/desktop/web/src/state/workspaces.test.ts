import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell } from '../test/fakeShell';
import type { FakeShell } from '../test/fakeShell';
import type { ProjectSummary, Workspace, WorkspaceRole } from '../model';
import { createWorkspacesStore, isReadOnly, itemTransferTargets, moveTargets } from './workspaces';

let shell: FakeShell;
afterEach(() => shell?.uninstall());

const ws = (id: string, role: WorkspaceRole, name = id.toUpperCase()): Workspace => ({ id, name, role, createdAt: '2026-01-01T00:00:00Z' });
const workspaces = [ws('own', 'owner'), ws('ed', 'editor'), ws('view', 'viewer')];
const p = (id: string, workspaceId: string | null): ProjectSummary => ({ id, name: id, workspaceId });
// local1, local2: local; inOwn, inEd, inView: in those workspaces; lost:
// in a workspace the user is no longer listed in.
const summaries = [p('local1', null), p('inOwn', 'own'), p('inView', 'view'), p('local2', null), p('inEd', 'ed'), p('lost', 'gone'), p('inOwn2', 'own')];

describe('the read-only rule and the targets', () => {
  it.each([
    ['local1', false, ['own:OWN', 'ed:ED'], ['Local:local2', 'OWN:inOwn', 'OWN:inOwn2', 'ED:inEd']],
    ['inOwn', false, ['null:Local (this computer only)', 'ed:ED'], ['Local:local1', 'Local:local2', 'OWN:inOwn2', 'ED:inEd']],
    ['inEd', false, ['null:Local (this computer only)', 'own:OWN'], ['Local:local1', 'Local:local2', 'OWN:inOwn', 'OWN:inOwn2']],
    ['inView', true, [], []],
    ['lost', false, ['null:Local (this computer only)', 'own:OWN', 'ed:ED'], ['Local:local1', 'Local:local2', 'OWN:inOwn', 'OWN:inOwn2', 'ED:inEd']],
  ])('%s: read-only %s, move targets %j, item targets %j', (id, readOnly, targets, items) => {
    expect(isReadOnly(summaries, workspaces, id)).toBe(readOnly);
    expect(moveTargets({ signedIn: true, projectId: id, summaries, workspaces }).map((t) => `${t.workspaceId}:${t.label}`)).toEqual(targets);
    expect(itemTransferTargets(summaries, workspaces, id).map((t) => `${t.group}:${t.projectId}`)).toEqual(items);
  });

  it('offers no move targets signed out or without a project', () => {
    expect(moveTargets({ signedIn: false, projectId: 'inOwn', summaries, workspaces })).toEqual([]);
    expect(moveTargets({ signedIn: true, projectId: null, summaries, workspaces })).toEqual([]);
  });
});

describe('WorkspacesStore', () => {
  it('keeps the list object for an unchanged answer, replaces it for a changed role, keeps it on failure', async () => {
    let answer: unknown = workspaces;
    shell = installFakeShell({ list_workspaces: () => answer });
    const store = createWorkspacesStore();
    await store.getState().load();
    const first = store.getState().workspaces;
    answer = workspaces.map((w) => ({ ...w, createdAt: 'later' }));
    await store.getState().load();
    expect(store.getState().workspaces).toBe(first);
    answer = [ws('own', 'owner'), ws('ed', 'viewer'), ws('view', 'viewer')];
    await store.getState().load();
    expect(store.getState().workspaces[1]?.role).toBe('viewer');
    const second = store.getState().workspaces;
    answer = failWith({ code: 'offline', message: 'offline' });
    await store.getState().load();
    expect([store.getState().workspaces, store.getState().error]).toEqual([second, 'offline']);
  });
});
