import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { AnswerTable, FakeShell } from '../../test/fakeShell';
import { menuText, pickContextMenu } from '../../test/fakeShell';
import { findItem } from '../../model';
import { shownTabs, useProjectsStore, useTabsStore, useThemeStore, useWorkspacesStore } from '../../state';
import { COMMAND_EVENT } from '../../toolkit';
import { buildProjectMenu } from './projectMenu';
import type { ProjectMenuActions } from './projectMenu';
import { fakeCore, lastMenu, renderShell, settle } from './shellFixture';

let core: FakeShell;
afterEach(() => core.uninstall());

const admin = { id: 'u1', name: 'Ada', email: 'ada@example.com', avatarUrl: null, isAdmin: true };
const signedIn: AnswerTable = {
  auth_status: { loggedIn: true, user: admin, offline: false },
  list_workspaces: [
    { id: 'w-team', name: 'Team', role: 'owner', createdAt: '' },
    { id: 'w-ops', name: 'Ops', role: 'viewer', createdAt: '' },
  ],
};

async function openLogin() {
  const p = useProjectsStore.getState().projects.p1 ?? (await useProjectsStore.getState().open('p1'));
  act(() => useTabsStore.getState().open('p1', findItem(p!, 'Login') as never));
  await settle();
}

describe('the application menu', () => {
  it('holds every entry, in groups, for a signed-out user without projects', async () => {
    act(() => useThemeStore.getState().setPreference('dark'));
    core = fakeCore();
    await renderShell(core);
    expect(core.appMenus.at(-1)!.map((m) => ('label' in m ? m.label : m.type))).toEqual(['Quorvane', 'File', 'Edit', 'View', 'Request', 'Account', 'Window']);
    expect(lastMenu(core, 'Quorvane')).toEqual([
      '<About>',
      'Check for Updates…',
      '—',
      'Impressum',
      'Datenschutz',
      '—',
      'Settings… [CmdOrCtrl+Comma] (off)',
      '—',
      'Quit Quorvane [CmdOrCtrl+Q]',
    ]);
    expect(lastMenu(core, 'Edit')).toEqual(['<Cut>', '<Copy>', '<Paste>', '<SelectAll>']);
    expect(lastMenu(core, 'View')).toEqual([
      'Theme',
      '  System ·',
      '  Light ·',
      '  Dark ✓',
      'Layout',
      '  Stacked ✓',
      '  Side by side ·',
      'Indentation',
      '  2 spaces ·',
      '  4 spaces ✓',
      '—',
      'Toggle sidebar [CmdOrCtrl+Backslash]',
    ]);
    expect(lastMenu(core, 'Window')).toEqual(['Minimize [CmdOrCtrl+M]', 'Maximize']);
  });

  it.each<[string, Parameters<typeof fakeCore>[0], boolean, string[], string[], string]>([
    [
      'signed out, no project',
      {},
      false,
      ['New request [CmdOrCtrl+N] (off)', 'New project [CmdOrCtrl+Shift+N]', '—', 'Import… [CmdOrCtrl+O]', 'Export… [CmdOrCtrl+Shift+E] (off)', 'Share Project… (off)', '—', 'Save [CmdOrCtrl+S] (off)', '—', 'Close tab [CmdOrCtrl+W]'],
      ['Sign In…', 'Sign Out (off)', '—', 'Invites… (off)', 'Workspace Members', '  No workspaces (off)', 'New Workspace… (off)', 'Sync Now (off)'],
      'Send [CmdOrCtrl+Enter] (off)',
    ],
    [
      'signed out, a local project with a request tab',
      { projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }] },
      true,
      ['New request [CmdOrCtrl+N]', 'New project [CmdOrCtrl+Shift+N]', '—', 'Import… [CmdOrCtrl+O]', 'Export… [CmdOrCtrl+Shift+E]', 'Share Project… (off)', '—', 'Save [CmdOrCtrl+S]', '—', 'Close tab [CmdOrCtrl+W]'],
      ['Sign In…', 'Sign Out (off)', '—', 'Invites… (off)', 'Workspace Members', '  No workspaces (off)', 'New Workspace… (off)', 'Sync Now (off)'],
      'Send [CmdOrCtrl+Enter]',
    ],
    [
      'signed in as an administrator, a local project',
      { projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }], answers: signedIn },
      false,
      ['New request [CmdOrCtrl+N]', 'New project [CmdOrCtrl+Shift+N]', '—', 'Import… [CmdOrCtrl+O]', 'Export… [CmdOrCtrl+Shift+E]', 'Share Project…', 'Move Project To', '  Team', '—', 'Save [CmdOrCtrl+S] (off)', '—', 'Close tab [CmdOrCtrl+W]'],
      ['Sign In… (off)', 'Sign Out', '—', 'Invites…', 'Workspace Members', '  Team', '  Ops', 'New Workspace…', 'Sync Now'],
      'Send [CmdOrCtrl+Enter] (off)',
    ],
    [
      'signed in, a project of a workspace the user only views, with a request tab',
      { projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'], workspaceId: 'w-ops' }], answers: signedIn },
      true,
      ['New request [CmdOrCtrl+N] (off)', 'New project [CmdOrCtrl+Shift+N]', '—', 'Import… [CmdOrCtrl+O]', 'Export… [CmdOrCtrl+Shift+E]', 'Share Project… (off)', '—', 'Save [CmdOrCtrl+S] (off)', '—', 'Close tab [CmdOrCtrl+W]'],
      ['Sign In… (off)', 'Sign Out', '—', 'Invites…', 'Workspace Members', '  Team', '  Ops', 'New Workspace…', 'Sync Now'],
      'Send [CmdOrCtrl+Enter]',
    ],
    [
      'signed in, a project of a workspace the user owns',
      { projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'], workspaceId: 'w-team' }], answers: signedIn },
      false,
      ['New request [CmdOrCtrl+N]', 'New project [CmdOrCtrl+Shift+N]', '—', 'Import… [CmdOrCtrl+O]', 'Export… [CmdOrCtrl+Shift+E]', 'Share Project… (off)', 'Move Project To', '  Local (this computer only)', '—', 'Save [CmdOrCtrl+S] (off)', '—', 'Close tab [CmdOrCtrl+W]'],
      ['Sign In… (off)', 'Sign Out', '—', 'Invites…', 'Workspace Members', '  Team', '  Ops', 'New Workspace…', 'Sync Now'],
      'Send [CmdOrCtrl+Enter] (off)',
    ],
  ])('%s', async (_, options, withTab, file, account, send) => {
    core = fakeCore(options);
    await renderShell(core);
    if (withTab) await openLogin();
    expect(lastMenu(core, 'File')).toEqual(file);
    expect(lastMenu(core, 'Account')).toEqual(account);
    expect(lastMenu(core, 'Request')).toEqual([send]);
    expect(lastMenu(core, 'Quorvane')[6]).toBe(options?.projects ? 'Settings… [CmdOrCtrl+Comma]' : 'Settings… [CmdOrCtrl+Comma] (off)');
  });

  it('keeps the check mark on "Dark" when Dark is chosen again', async () => {
    act(() => useThemeStore.getState().setPreference('dark'));
    core = fakeCore();
    await renderShell(core);
    const before = core.appMenus.length;
    act(() => core.pick('View', 'Theme', 'Dark'));
    await settle();
    expect(core.appMenus.length).toBe(before + 1);
    expect(lastMenu(core, 'View').slice(1, 4)).toEqual(['  System ·', '  Light ·', '  Dark ✓']);
  });

  // The menu is set again on what it shows only: a keystroke or a send
  // changes the tab, not whether it is a request tab or a savable one.
  it.each<[string, number, () => void]>([
    ['ten keys in the URL field', 0, () => {
      for (let i = 1; i <= 10; ++i) useTabsStore.getState().updateDraft('Login', (d) => ({ ...d, url: 'https://shop.test/'.slice(0, i) }));
    }],
    ['a send and its answer', 0, () => {
      const tabs = useTabsStore.getState();
      tabs.setSending('Login', true);
      tabs.setRun('Login', {
        requestId: 'Login',
        requestName: 'Login',
        prepared: { method: 'GET', url: '', headers: [], body: { mode: 'none' } },
        response: null,
        error: 'offline',
        tests: [],
        console: [],
        preScriptError: null,
        testScriptError: null,
      });
      tabs.setSending('Login', false);
    }],
    ['another request tab', 0, () => useTabsStore.getState().open('p1', findItem(useProjectsStore.getState().projects.p1!, 'Other') as never)],
    ['the section shown', 0, () => useTabsStore.getState().setSection('Login', 'headers')],
    // New summaries of the same projects: the move targets stay as they were.
    ['a save of the project', 0, () => void useProjectsStore.getState().update('p1', (p) => ({ ...p, description: 'saved' }))],
    ['a reload of the project list', 0, () => void useProjectsStore.getState().loadSummaries()],
    ['a new workspace to move to', 1, () => useWorkspacesStore.setState((s) => ({ workspaces: [...s.workspaces, { id: 'w-new', name: 'New', role: 'editor', createdAt: '' }] }))],
    ['project settings: savable, no longer a request tab', 1, () => useTabsStore.getState().openView({ kind: 'projectSettings', projectId: 'p1' })],
    ['the runner: neither', 1, () => useTabsStore.getState().openView({ kind: 'runner', projectId: 'p1' })],
  ])('is set again for %s: %d time(s)', async (_, times, change) => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login', 'Other'] }], answers: signedIn });
    await renderShell(core);
    await openLogin();
    const before = core.appMenus.length;
    act(change);
    await settle();
    expect(core.appMenus.length - before).toBe(times);
  });

  it.each<[string[], string[]]>([
    [['View', 'Theme', 'Light'], ['  System ·', '  Light ✓', '  Dark ·']],
    [['View', 'Layout', 'Side by side'], ['  Stacked ·', '  Side by side ✓']],
    [['View', 'Indentation', '2 spaces'], ['  2 spaces ✓', '  4 spaces ·']],
  ])('is set again after %j is picked, with the mark on it', async (path, marks) => {
    act(() => useThemeStore.getState().setPreference('dark'));
    core = fakeCore();
    await renderShell(core);
    const before = core.appMenus.length;
    act(() => core.pick(...path));
    await settle();
    const view = lastMenu(core, 'View');
    const at = view.indexOf(path[1]!);
    expect([core.appMenus.length - before, view.slice(at + 1, at + 1 + marks.length)]).toEqual([1, marks]);
  });

  // Signed in, with a dirty request tab, so that every entry would act.
  it('leaves the named entries enabled while a sheet is open, and they do nothing', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }], answers: signedIn, operations: { 'dialog.message': 'Close tab' } });
    await renderShell(core);
    await openLogin();
    act(() => useTabsStore.getState().updateDraft('Login', (d) => ({ ...d, url: 'https://edited.test' })));
    act(() => core.pick('File', 'New project'));
    await settle();
    expect(screen.getByRole('dialog', { name: 'New project' })).toBeTruthy();
    const signals: unknown[] = [];
    const listener = (e: Event) => signals.push((e as CustomEvent).detail);
    window.addEventListener(COMMAND_EVENT, listener);
    const calls = core.calls.length;
    for (const path of [['File', 'New request'], ['File', 'Export…'], ['File', 'Share Project…'], ['File', 'Move Project To', 'Team'], ['File', 'Save'], ['File', 'Close tab'], ['Request', 'Send'], ['Account', 'New Workspace…']]) {
      act(() => core.pick(...path));
    }
    fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    fireEvent.keyDown(window, { key: 'n', ctrlKey: true });
    await settle();
    window.removeEventListener(COMMAND_EVENT, listener);
    // The code panel follows the edit on its own timer; that call is not an entry's doing.
    const acted = core.calls.slice(calls).filter((c) => c.name !== 'request_snippet');
    expect([signals, acted.length, core.operations.filter((o) => o.name === 'dialog.message').length]).toEqual([[], 0, 0]);
    expect([shownTabs(useTabsStore.getState()).map((t) => t.key), screen.getByRole('dialog', { name: 'New project' }) !== null]).toEqual([['Login'], true]);
  });

  it('turns the menu’s Save and Send, and the window’s Ctrl+S and Ctrl+Enter, into the page-wide signals', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }] });
    await renderShell(core);
    await openLogin();
    const signals: unknown[] = [];
    const listener = (e: Event) => signals.push((e as CustomEvent).detail);
    window.addEventListener(COMMAND_EVENT, listener);
    act(() => core.pick('File', 'Save'));
    act(() => core.pick('Request', 'Send'));
    fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true });
    fireEvent.keyDown(window, { key: 'S', ctrlKey: true, shiftKey: true });
    fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true, altKey: true });
    fireEvent.keyDown(window, { key: 'Enter', metaKey: true });
    // A code editor that took the key itself has the last word.
    const editor = document.body.appendChild(document.createElement('div'));
    editor.addEventListener('keydown', (e) => e.preventDefault());
    fireEvent.keyDown(editor, { key: 'Enter', ctrlKey: true });
    editor.remove();
    window.removeEventListener(COMMAND_EVENT, listener);
    expect(signals).toEqual(['save', 'send', 'save', 'send']);
  });

  it('makes a request on Ctrl+N once, and the keys typed while it is made go to its URL field, none where the focus was', async () => {
    let answer = () => {};
    core = fakeCore({
      projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }],
      answers: { save_project: ({ project }: { project: unknown }) => new Promise((resolve) => (answer = () => resolve(project))) },
    });
    await renderShell(core);
    await openLogin();
    const login = screen.getByLabelText('URL') as HTMLInputElement;
    login.focus();
    // Taken by the page, so the window's accelerator does not make another.
    expect(fireEvent.keyDown(login, { key: 'n', ctrlKey: true })).toBe(false);
    const typed = ['h', 'x'].map((key) => fireEvent.keyDown(login, { key }));
    await waitFor(() => expect(core.calls.filter((c) => c.name === 'save_project')).toHaveLength(1));
    typed.push(...['Backspace', 'i'].map((key) => fireEvent.keyDown(login, { key })));
    act(() => answer());
    await settle();
    const field = screen.getByLabelText('URL') as HTMLInputElement;
    const tabs = shownTabs(useTabsStore.getState());
    expect([typed, tabs.length, field.value, document.activeElement === field, tabs[0]!.kind === 'request' && tabs[0]!.draft.url]).toEqual([
      [false, false, false, false],
      2,
      'hi',
      true,
      '',
    ]);
    expect(core.calls.filter((c) => c.name === 'save_project')).toHaveLength(1);
  });

  it.each<[string, Parameters<typeof fakeCore>[0], boolean]>([
    ['without a tab', { projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }] }, false],
    ['in a project the user only views', { projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'], workspaceId: 'w-ops' }], answers: signedIn }, true],
  ])('gives Ctrl+S and Ctrl+Enter no signal while their entries are disabled: %s', async (_, options, withTab) => {
    core = fakeCore(options);
    await renderShell(core);
    if (withTab) await openLogin();
    const signals: unknown[] = [];
    const listener = (e: Event) => signals.push((e as CustomEvent).detail);
    window.addEventListener(COMMAND_EVENT, listener);
    fireEvent.keyDown(window, { key: 's', ctrlKey: true });
    if (!withTab) fireEvent.keyDown(window, { key: 'Enter', ctrlKey: true });
    window.removeEventListener(COMMAND_EVENT, listener);
    expect(signals).toEqual([]);
  });
});

describe('closing from the menu', () => {
  it.each<[string, string[], string, string[], string[]]>([
    ['Close tab on a dirty tab asks, in the singular', ['File', 'Close tab'], 'Close tab', ['Close 1 tab with unsaved changes?'], ['Other']],
    ['Close tab on a dirty tab, cancelled, keeps it', ['File', 'Close tab'], 'Cancel', ['Close 1 tab with unsaved changes?'], ['Other', 'Login']],
    ['Quit with dirty tabs asks for their number', ['Quorvane', 'Quit Quorvane'], 'Close tabs', ['Close 2 tabs with unsaved changes?'], ['Other', 'Login']],
  ])('%s', async (_, path, answer, asked, left) => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login', 'Other'] }], operations: { 'dialog.message': answer } });
    await renderShell(core);
    const p = (await useProjectsStore.getState().open('p1'))!;
    act(() => {
      useTabsStore.getState().open('p1', findItem(p, 'Other') as never);
      useTabsStore.getState().open('p1', findItem(p, 'Login') as never);
      for (const id of ['Login', 'Other']) useTabsStore.getState().updateDraft(id, (d) => ({ ...d, url: 'https://edited.test' }));
    });
    await settle();
    act(() => core.pick(...path));
    await settle();
    const dialogs = core.operations.filter((o) => o.name === 'dialog.message').map((o) => (o.args as { title: string }).title);
    expect([dialogs, shownTabs(useTabsStore.getState()).map((t) => t.key)]).toEqual([asked, left]);
    const closed = core.operations.some((o) => o.name === 'window.close');
    expect(closed).toBe(path[1] === 'Quit Quorvane' && answer === 'Close tabs');
  });

  it('closes a clean tab, and quits without unsaved edits, without asking', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }] });
    await renderShell(core);
    await openLogin();
    act(() => core.pick('File', 'Close tab'));
    act(() => core.pick('Quorvane', 'Quit Quorvane'));
    await settle();
    expect([shownTabs(useTabsStore.getState()).length, core.operations.map((o) => o.name).filter((n) => n !== 'window.setTheme' && n !== 'window.reloadedAfterStop')]).toEqual([0, ['window.close']]);
  });
});

describe('the project menu', () => {
  const actions = new Proxy({}, { get: () => () => {} }) as ProjectMenuActions;
  it.each<[string, Parameters<typeof buildProjectMenu>[0], string[]]>([
    ['read-only', { readOnly: true, inWorkspace: true, canShare: false, moveTargets: [] }, ['Settings', 'Run', 'Test suites', 'Export…']],
    ['local, signed out', { readOnly: false, inWorkspace: false, canShare: false, moveTargets: [] }, ['New request', 'New folder', '—', 'Settings', 'Run', 'Export…', '—', 'Rename', 'Delete']],
    [
      'local, signed in, with a workspace to move to',
      { readOnly: false, inWorkspace: false, canShare: true, moveTargets: [{ workspaceId: 'w1', label: 'Team' }] },
      ['New request', 'New folder', '—', 'Settings', 'Run', 'Export…', 'Share…', 'Move Project To', '  Team', '—', 'Rename', 'Delete'],
    ],
    [
      'in a workspace, with both kinds of targets',
      { readOnly: false, inWorkspace: true, canShare: false, moveTargets: [{ workspaceId: null, label: 'Local (this computer only)' }, { workspaceId: 'w2', label: 'Ops' }] },
      ['New request', 'New folder', '—', 'Settings', 'Run', 'Test suites', 'Export…', 'Move Project To', '  Local (this computer only)', '  —', '  Ops', '—', 'Rename', 'Delete'],
    ],
  ])('%s', (_, state, expected) => {
    expect(menuText(buildProjectMenu(state, actions))).toEqual(expected);
  });

  it('opens from the "Project actions" button, and deletes the project after asking, closing its tabs', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }, { id: 'p2', name: 'Zoo' }], operations: { 'dialog.message': 'Delete' } });
    await renderShell(core);
    await openLogin();
    fireEvent.click(screen.getByRole('button', { name: 'Project actions' }));
    pickContextMenu(core, 'Delete');
    await settle();
    const asked = core.operations.find((o) => o.name === 'dialog.message')?.args as { title: string };
    expect([asked.title, useProjectsStore.getState().currentId, useTabsStore.getState().tabs.length]).toEqual(['Delete “Shop”?', 'p2', 0]);
    await waitFor(() => expect(screen.getByRole('combobox', { name: 'Project' })).toHaveProperty('value', 'p2'));
  });

  it.each([
    ['a local project', null, 'The project, its requests and its environments are removed. You can’t undo this.'],
    ['a shared project', 'w-team', 'The project, its requests and its environments are removed. It is removed for everyone in the workspace. You can’t undo this.'],
  ])('asks before deleting %s in words that say who loses it', async (_, workspaceId, message) => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'], workspaceId }], answers: signedIn, operations: { 'dialog.message': 'Cancel' } });
    await renderShell(core);
    fireEvent.click(screen.getByRole('button', { name: 'Project actions' }));
    pickContextMenu(core, 'Delete');
    await settle();
    expect(core.operations.filter((o) => o.name === 'dialog.message').map((o) => (o.args as { message: string }).message)).toEqual([message]);
    expect(core.calls.some((c) => c.name === 'delete_project')).toBe(false);
  });
});
