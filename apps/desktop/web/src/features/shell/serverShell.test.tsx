// The shell's server features signed in: sync now and the reload after
// sync, the conflicts sheet from the status bar, a new workspace, and the
// menus of more workspaces than a menu lists.

import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { failWith } from '../../test/fakeShell';
import type { AnswerTable, FakeShell, OperationTable } from '../../test/fakeShell';
import type { CommandName } from '../../contract';
import type { SyncStatus, Workspace } from '../../model';
import { MENU_CHOICES_MOST } from '../../toolkit';
import { OPEN_COPY } from '../sync';
import { fakeCore, lastMenu, renderShell, settle } from './shellFixture';

let core: FakeShell;
afterEach(() => core.uninstall());

const ME = { id: 'me', name: 'Me', email: 'me@x.test', avatarUrl: null, isAdmin: false };
const idle: SyncStatus = { state: 'idle', lastSyncAt: null, conflicts: [], lastError: null };

function signedIn(answers: AnswerTable = {}, workspaces: Workspace[] = [], operations: OperationTable = {}, projects = [{ id: 'p1', name: 'Shop' }]) {
  core = fakeCore({
    projects,
    answers: {
      auth_status: { loggedIn: true, user: ME, offline: false },
      get_sync_status: idle,
      list_workspaces: () => workspaces,
      create_workspace: ({ name }: { name: string }) => {
        const w: Workspace = { id: 'w1', name, role: 'owner', createdAt: '' };
        workspaces.push(w);
        return w;
      },
      list_members: [{ userId: 'me', email: 'me@x.test', name: 'Me', avatarUrl: null, role: 'owner' }],
      list_users: [ME],
      ...answers,
    },
    operations,
  });
  return core;
}
const count = (name: CommandName) => core.calls.filter((c) => c.name === name).length;

describe('the shell signed in', () => {
  it('reloads after "Sync Now" and after "sync://changed", and shows a failing sync', async () => {
    let fail = false;
    await renderShell(signedIn({ sync_now: () => (fail ? failWith({ code: 'offline', message: 'server unreachable: refused' }) : idle) }));
    expect(screen.getByText('Synced').className).toBe('sync-indicator');
    const before = count('list_projects');
    await act(async () => core.pick('Account', 'Sync Now'));
    await settle();
    expect(count('list_projects')).toBe(before + 1);
    await act(async () => core.emit('sync://changed', null));
    await settle();
    expect(count('list_projects')).toBe(before + 2);
    fail = true;
    await act(async () => core.pick('Account', 'Sync Now'));
    await settle();
    expect([screen.getByRole('alert').textContent, count('list_projects')]).toEqual(['server unreachable: refused×', before + 2]);
  });

  it('opens the conflicts sheet from the status bar', async () => {
    await renderShell(signedIn());
    await act(async () =>
      core.emit('sync://status', { ...idle, conflicts: [{ id: 'c', kind: 'project', itemId: 'p1', name: 'Shop', reason: 'forbidden', at: '' }] }),
    );
    fireEvent.click(screen.getByRole('button', { name: '1 conflict' }));
    expect(screen.getByRole('dialog', { name: 'Sync conflicts' }).querySelectorAll('.conflict-list li')).toHaveLength(1);
  });

  // A copy the core kept opens from its conflict: a project's copy in the
  // switcher, an environment's in the environments of the project shown; a
  // copy that is gone, or none, offers nothing.
  it('opens the copy of a conflict from the conflicts sheet', async () => {
    const COPY = 'Shop (conflicted copy 2026-01-01 12:00)';
    const environment = { id: 'e-copy', name: 'Dev (conflicted copy 2026-01-01 12:00)', projectId: 'p1', variables: [], verifyTls: true };
    await renderShell(signedIn({ list_environments: [environment] }, [], {}, [{ id: 'p1', name: 'Shop' }, { id: 'p2', name: COPY }]));
    const conflict = (id: string, kind: 'project' | 'environment', copyId: string | null) => ({ id, kind, itemId: 'p1', name: 'Shop', copyId, reason: 'versionConflict' as const, at: '' });
    await act(async () =>
      core.emit('sync://status', { ...idle, conflicts: [conflict('c1', 'project', 'p2'), conflict('c2', 'project', 'gone'), conflict('c3', 'project', null), conflict('c4', 'environment', 'e-copy')] }),
    );
    const openSheet = () => fireEvent.click(screen.getByRole('button', { name: '4 conflicts' }));
    const buttons = () => [...screen.getByRole('dialog', { name: 'Sync conflicts' }).querySelectorAll('.conflict-list li')].map((li) => li.querySelector('button')?.textContent ?? null);
    openSheet();
    expect(buttons()).toEqual([OPEN_COPY, null, null, OPEN_COPY]);
    fireEvent.click(screen.getAllByRole('button', { name: OPEN_COPY })[0]!);
    await settle();
    expect([screen.queryByRole('dialog'), (screen.getByRole('combobox', { name: 'Project' }) as HTMLSelectElement).value]).toEqual([null, 'p2']);

    fireEvent.change(screen.getByRole('combobox', { name: 'Project' }), { target: { value: 'p1' } });
    await settle();
    openSheet();
    fireEvent.click(screen.getAllByRole('button', { name: OPEN_COPY })[1]!);
    await settle();
    expect([screen.queryByRole('dialog'), (screen.getByRole('textbox', { name: 'Environment name' }) as HTMLInputElement).value]).toEqual([null, environment.name]);
  });

  it('creates a workspace from the Account menu and opens its members', async () => {
    await renderShell(signedIn());
    await act(async () => core.pick('Account', 'New Workspace…'));
    fireEvent.change(screen.getByRole('textbox', { name: 'Workspace name' }), { target: { value: ' Team ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Create' })));
    await settle();
    expect(core.calls.find((c) => c.name === 'create_workspace')?.args).toEqual({ name: 'Team' });
    expect(screen.getByRole('region', { name: 'Members of Team' })).toBeTruthy();
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('more workspaces than a menu lists', () => {
  const teams = (n: number): Workspace[] =>
    Array.from({ length: n }, (_, i) => ({ id: `w${i + 1}`, name: `Team ${String(i + 1).padStart(2, '0')}`, role: 'editor', createdAt: '' }));
  // The entries of a submenu of the application menu.
  const submenu = (top: string, label: string) => {
    const lines = lastMenu(core, top);
    const from = lines.indexOf(label) + 1;
    const to = lines.findIndex((line, i) => i >= from && !line.startsWith('  '));
    return lines.slice(from, to < 0 ? undefined : to);
  };

  it.each<[number, string[]]>([
    [MENU_CHOICES_MOST, teams(MENU_CHOICES_MOST).map((w) => `  ${w.name}`)],
    [MENU_CHOICES_MOST + 1, ['  Choose Workspace…']],
  ])('with %i workspaces lists each in a menu up to the most it lists, then one entry for them all', async (n, expected) => {
    await renderShell(signedIn({}, teams(n)));
    expect([submenu('File', 'Move Project To'), submenu('Account', 'Workspace Members')]).toEqual([expected, expected]);
  });

  it('moves the project into a workspace, and opens a workspace’s members, through the sheets that pick them', async () => {
    await renderShell(signedIn({ share_project: null }, teams(MENU_CHOICES_MOST + 1), { 'dialog.message': 'Move' }));
    const choose = (name: string, value: string) => fireEvent.change(screen.getByRole('combobox', { name }), { target: { value } });
    await act(async () => core.pick('File', 'Move Project To', 'Choose Workspace…'));
    expect(screen.getByRole('heading').textContent).toBe('Move “Shop”');
    choose('Move to', 'w5');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Move…' })));
    await settle();
    const asked = core.operations.find((o) => o.name === 'dialog.message')?.args as { title: string };
    expect([asked.title, core.calls.find((c) => c.name === 'share_project')?.args, screen.queryByRole('dialog')]).toEqual([
      'Move “Shop” to Team 05?',
      { projectId: 'p1', workspaceId: 'w5' },
      null,
    ]);

    await act(async () => core.pick('Account', 'Workspace Members', 'Choose Workspace…'));
    choose('Workspace', 'w3');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Open' })));
    await settle();
    expect(screen.getByRole('region', { name: 'Members of Team 03' })).toBeTruthy();
  });
});
