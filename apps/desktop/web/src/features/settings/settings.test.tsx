import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { AnswerTable, FakeShell } from '../../test/fakeShell';
import { folderNamed, projectOf, requestNamed } from '../../test/documents';
import { findItem } from '../../model';
import type { Folder, LocalValues, Project } from '../../model';
import { isDirty, useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import type { Tab } from '../../state';
import { dispatchCommand } from '../../toolkit';
import { CHANGED_ELSEWHERE, DELETED_ON_SERVER } from '../environments';
import { mayClose } from '../tabs';
import { FOLDER_GONE, FolderSettingsView, ProjectSettingsView, VIEWER_HINT } from '.';

let shell: FakeShell | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

function stored(): Project {
  const project = projectOf([], 'p1', 'Shop');
  project.description = 'The shop';
  project.variables = [{ id: 'v1', key: 'host', value: 'http://shop', enabled: true, secret: false }];
  project.items = [folderNamed('Auth', [requestNamed('Login', 'r1')], 'f1'), requestNamed('Health', 'r2')];
  return project;
}

// A core keeping one project; save_project stores what it is given.
function installCore(answers: AnswerTable = {}) {
  let doc = stored();
  shell = installFakeShell({
    get_project: () => doc,
    save_project: ({ project }: { project: Project }) => (doc = project),
    get_local_values: {},
    save_local_values: ({ values }: { values: LocalValues }) => values,
    ...answers,
  });
  return () => doc;
}

const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const tabOf = (key: string) => useTabsStore.getState().tabs.find((t) => t.key === key)! as Tab;
const saveButton = () => screen.getByRole('button', { name: 'Save settings' }) as HTMLButtonElement;
const notice = () => document.querySelector('.settings-notice')?.firstChild?.textContent ?? null;

async function openProjectSettings() {
  await act(async () => void (await useProjectsStore.getState().open('p1')));
  useTabsStore.getState().openView({ kind: 'projectSettings', projectId: 'p1' });
  const view = render(<ProjectSettingsView tabKey="projectSettings:p1" projectId="p1" />);
  await settle();
  return view;
}

async function openFolderSettings(folderId = 'f1') {
  await act(async () => void (await useProjectsStore.getState().open('p1')));
  useTabsStore.getState().openView({ kind: 'folderSettings', projectId: 'p1', folderId });
  const view = render(<FolderSettingsView tabKey={`folderSettings:${folderId}`} projectId="p1" folderId={folderId} />);
  await settle();
  return view;
}

// A change to the store's copy, as a reload from the server makes it.
const changeElsewhere = (change: (p: Project) => Project) =>
  act(() => useProjectsStore.setState((s) => ({ projects: { ...s.projects, p1: change(s.projects.p1!) } })));

describe('project settings', () => {
  it('keeps its edits and current values through a tab switch, marks the tab dirty until saved, and asks before closing', async () => {
    installCore({ get_local_values: { v1: 'mine' } });
    const view = await openProjectSettings();
    expect([input('Name').value, input('Variable 1 current value').value]).toEqual(['Shop', 'mine']);
    fireEvent.change(input('Name'), { target: { value: 'Shop 2' } });
    fireEvent.change(input('Variable 1 current value'), { target: { value: 'changed' } });
    fireEvent.click(screen.getByRole('tab', { name: 'Pre-request' }));
    expect(isDirty(tabOf('projectSettings:p1'))).toBe(true);

    view.unmount();
    render(<ProjectSettingsView tabKey="projectSettings:p1" projectId="p1" />);
    await settle();
    expect(screen.getByRole('tab', { name: 'Pre-request' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.click(screen.getByRole('tab', { name: 'Variables' }));
    expect([input('Name').value, input('Variable 1 current value').value]).toEqual(['Shop 2', 'changed']);
    expect(shell!.calls.filter((c) => c.name === 'get_local_values')).toHaveLength(1);

    shell!.uninstall();
    const kept = installCore();
    expect(await mayClose([tabOf('projectSettings:p1')])).toBe(false);
    expect(shell!.operations.map((o) => o.name)).toEqual(['dialog.message']);
    fireEvent.click(saveButton());
    await settle();
    expect([screen.getByRole('status').textContent, isDirty(tabOf('projectSettings:p1')), kept().name]).toEqual(['Saved', false, 'Shop 2']);
    expect(shell!.calls.find((c) => c.name === 'save_local_values')!.args).toEqual({ scope: 'project', ownerId: 'p1', values: { v1: 'changed' } });
  });

  it('saves the name trimmed, keeps the stored name for an empty one, and leaves the item tree and an inherited auth alone', async () => {
    const doc = installCore();
    await openProjectSettings();
    expect((screen.getByLabelText('Auth type') as HTMLSelectElement).value).toBe('noAuth');
    fireEvent.change(input('Name'), { target: { value: '   ' } });
    fireEvent.click(screen.getByRole('tab', { name: 'Post-response' }));
    expect(isDirty(tabOf('projectSettings:p1'))).toBe(false);
    fireEvent.change(screen.getByLabelText('Project description'), { target: { value: 'New words' } });
    act(() => dispatchCommand('save'));
    await settle();
    expect(doc()).toMatchObject({ name: 'Shop', description: 'New words', auth: { type: 'inherit' }, items: stored().items });
    expect(input('Name').value).toBe('Shop');

    fireEvent.change(input('Name'), { target: { value: '  Market ' } });
    fireEvent.click(saveButton());
    await settle();
    expect(doc().name).toBe('Market');
  });

  it('declares a value set by scripts as a variable, or removes it', async () => {
    installCore({ get_local_values: { v1: 'mine', token: 'abc', trace: 'on' } });
    await openProjectSettings();
    fireEvent.click(screen.getByLabelText('token secret'));
    fireEvent.click(screen.getByRole('button', { name: 'Declare token' }));
    fireEvent.click(screen.getByRole('button', { name: 'Remove trace' }));
    fireEvent.click(saveButton());
    await settle();
    expect(useProjectsStore.getState().projects.p1!.variables.map((v) => [v.key, v.value, v.secret])).toEqual([
      ['host', 'http://shop', false],
      ['token', '', true],
    ]);
    expect(shell!.calls.find((c) => c.name === 'save_local_values')!.args).toMatchObject({ values: { v1: 'mine', token: 'abc' } });
  });

  it('takes a change made elsewhere silently while unedited, and tells of it while edited', async () => {
    installCore();
    await openProjectSettings();
    await changeElsewhere((p) => ({ ...p, description: 'From the server' }));
    expect([(screen.getByLabelText('Project description') as HTMLTextAreaElement).value, notice()]).toEqual(['From the server', null]);

    fireEvent.change(input('Name'), { target: { value: 'Mine' } });
    await changeElsewhere((p) => ({ ...p, name: 'Theirs' }));
    expect(notice()).toBe(CHANGED_ELSEWHERE);
    expect(input('Name').value).toBe('Mine');
    fireEvent.click(screen.getByRole('button', { name: 'Discard my changes' }));
    expect([input('Name').value, notice(), isDirty(tabOf('projectSettings:p1'))]).toEqual(['Theirs', null, false]);
  });

  it('keeps the edits and shows why when saving fails, and shows a failing save of current values after the project is saved', async () => {
    installCore({ save_project: failWith({ code: 'store', message: 'disk full' }) });
    await openProjectSettings();
    fireEvent.change(input('Name'), { target: { value: 'Shop 2' } });
    fireEvent.click(saveButton());
    await settle();
    expect([screen.getByRole('alert').textContent, input('Name').value, isDirty(tabOf('projectSettings:p1'))]).toEqual(['disk full', 'Shop 2', true]);
    expect(useProjectsStore.getState().projects.p1!.name).toBe('Shop');

    shell!.uninstall();
    const doc = installCore({ save_local_values: failWith({ code: 'store', message: 'values refused' }) });
    fireEvent.click(saveButton());
    await settle();
    expect([screen.getByRole('alert').textContent, doc().name, screen.getByRole('status').textContent]).toEqual(['values refused', 'Shop 2', '']);
  });

  it('is read-only for a viewer', async () => {
    installCore();
    act(() => {
      useProjectsStore.setState({ summaries: [{ id: 'p1', name: 'Shop', workspaceId: 'w1' }] });
      useWorkspacesStore.setState({ workspaces: [{ id: 'w1', name: 'Team', role: 'viewer' }] as never });
    });
    await openProjectSettings();
    expect(screen.getByText(VIEWER_HINT)).not.toBeNull();
    expect([input('Name').disabled, saveButton().disabled, input('Variable 1 key').readOnly]).toEqual([true, true, true]);
    act(() => dispatchCommand('save'));
    await settle();
    expect(shell!.calls.some((c) => c.name === 'save_project')).toBe(false);
    // Shared, but signed out: the docs button is there, not usable.
    expect((screen.getByRole('button', { name: 'Open docs' }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe('folder settings', () => {
  const folder = (p: Project) => findItem(p, 'f1') as Folder;

  it('saves its fields into the folder, keeps edits through a tab switch, and keeps them with the reason when saving fails', async () => {
    const doc = installCore();
    const view = await openFolderSettings();
    expect(screen.getByRole('tab', { name: 'Pre-request' }).getAttribute('aria-selected')).toBe('true');
    fireEvent.change(screen.getByLabelText('Auth type'), { target: { value: 'bearer' } });
    fireEvent.change(screen.getByLabelText('Token'), { target: { value: '{{token}}' } });
    expect(isDirty(tabOf('folderSettings:f1'))).toBe(true);
    view.unmount();
    render(<FolderSettingsView tabKey="folderSettings:f1" projectId="p1" folderId="f1" />);
    await settle();
    expect(input('Token').value).toBe('{{token}}');
    fireEvent.click(saveButton());
    await settle();
    expect([screen.getByRole('status').textContent, isDirty(tabOf('folderSettings:f1'))]).toEqual(['Saved', false]);
    expect(folder(doc())).toMatchObject({ name: 'Auth', auth: { type: 'bearer', token: '{{token}}' }, items: [{ id: 'r1' }] });

    shell!.uninstall();
    installCore({ save_project: failWith({ code: 'store', message: 'disk full' }) });
    fireEvent.change(input('Name'), { target: { value: 'Login flows' } });
    fireEvent.click(saveButton());
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('disk full');
    expect(input('Name').value).toBe('Login flows');
  });

  it('tells that the folder was deleted elsewhere and refuses to save; a folder missing at opening shows only that', async () => {
    installCore();
    await openFolderSettings();
    fireEvent.change(input('Name'), { target: { value: 'Renamed' } });
    await changeElsewhere((p) => ({ ...p, items: p.items.filter((i) => i.id !== 'f1') }));
    expect(document.querySelector('.settings-notice')?.textContent).toBe(DELETED_ON_SERVER);
    expect(saveButton().disabled).toBe(true);
    act(() => dispatchCommand('save'));
    await settle();
    expect(shell!.calls.some((c) => c.name === 'save_project')).toBe(false);

    render(<FolderSettingsView tabKey="folderSettings:gone" projectId="p1" folderId="gone" />);
    act(() => useTabsStore.getState().openView({ kind: 'folderSettings', projectId: 'p1', folderId: 'gone' }));
    await settle();
    expect(screen.getAllByRole('alert').map((a) => a.textContent)).toContain(FOLDER_GONE);
  });

  it('takes a change made elsewhere silently while unedited', async () => {
    installCore();
    await openFolderSettings();
    await changeElsewhere((p) => ({ ...p, items: p.items.map((i) => (i.id === 'f1' ? { ...i, name: 'Sign-in' } : i)) }));
    expect([input('Name').value, notice()]).toEqual(['Sign-in', null]);
  });
});
