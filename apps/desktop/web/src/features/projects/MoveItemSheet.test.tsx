import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { AnswerTable, FakeShell } from '../../test/fakeShell';
import { projectOf, shapeOf } from '../../test/documents';
import { findItem } from '../../model';
import type { Project, Workspace } from '../../model';
import { useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import { MoveItemSheet } from './MoveItemSheet';

let shell: FakeShell;
afterEach(() => shell.uninstall());

const settle = () => act(async () => new Promise((r) => setTimeout(r)));

// Shop (the item's project) and two other local projects, one of an
// editor's workspace and one of a viewer's, which takes nothing in.
const STORED: Record<string, Project> = {
  p2: projectOf([['Inbox', ['Deep']]], 'p2', 'Other'),
  p3: projectOf([], 'p3', 'Archive'),
  p4: projectOf([['Shared']], 'p4', 'Team API'),
};
const WORKSPACES: Workspace[] = [
  { id: 'w1', name: 'Team', role: 'editor', createdAt: '' },
  { id: 'w2', name: 'Readers', role: 'viewer', createdAt: '' },
];

function mount(answers: AnswerTable = {}) {
  shell = installFakeShell({
    get_project: ({ id }: { id: string }) => STORED[id],
    save_projects: ({ projects }: { projects: Project[] }) => projects,
    ...answers,
  });
  useWorkspacesStore.setState({ workspaces: WORKSPACES });
  useProjectsStore.setState({
    summaries: [
      { id: 'p1', name: 'Shop', workspaceId: null },
      { id: 'p2', name: 'Other', workspaceId: null },
      { id: 'p4', name: 'Team API', workspaceId: 'w1' },
      { id: 'p3', name: 'Archive', workspaceId: null },
      { id: 'p5', name: 'Read', workspaceId: 'w2' },
    ],
  });
  useProjectsStore.getState().add(projectOf([['Auth', 'Login'], 'Health'], 'p1', 'Shop'));
  useTabsStore.getState().open('p1', findItem(useProjectsStore.getState().projects.p1!, 'Login') as never);
  const onClose = vi.fn();
  render(<MoveItemSheet projectId="p1" itemId="Login" onClose={onClose} />);
  return { onClose };
}

const select = (name: string) => screen.getByRole('combobox', { name }) as HTMLSelectElement;
// A select's options as "group: label" lines, and which is chosen.
const optionsOf = (name: string) => Array.from(select(name).options).map((o) => `${(o.parentElement as HTMLOptGroupElement).label ?? ''}: ${o.text}`);
const choose = (name: string, value: string) => act(async () => void fireEvent.change(select(name), { target: { value } }));
const read = () => shell.calls.filter((c) => c.name === 'get_project').map((c) => (c.args as { id: string }).id);

describe('the sheet that moves an item into another project', () => {
  it('lists the other projects as the menu groups them, reads only the one chosen, and moves into the folder picked', async () => {
    const { onClose } = mount();
    await settle();
    expect(screen.getByRole('heading').textContent).toBe('Move “Login” to another project');
    expect(optionsOf('Into project')).toEqual(['Local: Other', 'Local: Archive', 'Team: Team API']);
    expect([select('Into project').value, read(), optionsOf('Into folder')]).toEqual(['p2', ['p2'], [': Other (root)', ': Inbox', ': Inbox / Deep']]);

    await choose('Into project', 'p4');
    await settle();
    expect([read(), optionsOf('Into folder'), select('Into folder').value]).toEqual([['p2', 'p4'], [': Team API (root)', ': Shared'], '']);
    await choose('Into folder', 'Shared');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Move' })));
    await settle();

    const { projects } = useProjectsStore.getState();
    expect([shapeOf(projects.p1!), shapeOf(projects.p4!)]).toEqual(['Auth[] Health', 'Shared[Login]']);
    expect(useTabsStore.getState().tabs.map((t) => [t.key, t.projectId])).toEqual([['Login', 'p4']]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[string, AnswerTable, string, boolean]>([
    ['a project that cannot be read', { get_project: failWith({ code: 'internal', message: 'The store is locked.' }) }, 'The store is locked.', true],
    ['a move that cannot be saved', { save_projects: failWith({ code: 'internal', message: 'The disk is full.' }) }, 'The disk is full.', false],
  ])('stays open and says why with %s', async (_, answers, message, moveOff) => {
    const { onClose } = mount(answers);
    await settle();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Move' })));
    await settle();
    expect([screen.getByRole('alert').textContent, (screen.getByRole('button', { name: 'Move' }) as HTMLButtonElement).disabled]).toEqual([message, moveOff]);
    expect(onClose).not.toHaveBeenCalled();
    expect(shapeOf(useProjectsStore.getState().projects.p1!)).toBe('Auth[Login] Health');
  });
});
