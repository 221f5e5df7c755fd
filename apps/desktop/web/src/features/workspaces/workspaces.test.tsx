import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { AnswerTable, FakeShell } from '../../test/fakeShell';
import type { CommandName } from '../../contract';
import type { Member, UserInfo, Workspace, WorkspaceRole } from '../../model';
import { useAccountStore, useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import { InvitesView } from './InvitesView';
import { MembersView } from './MembersView';
import { moveProjectTo } from './moveFlow';
import { ShareSheet } from './ShareSheet';

let shell: FakeShell;
afterEach(() => shell?.uninstall());

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const ws = (id: string, name: string, role: WorkspaceRole): Workspace => ({ id, name, role, createdAt: '' });
const user = (id: string, name: string, email: string): UserInfo => ({ id, name, email, avatarUrl: '', isAdmin: false });
const member = (u: UserInfo, role: WorkspaceRole): Member => ({ userId: u.id, email: u.email, name: u.name, avatarUrl: '', role });
const ME = user('me', 'Me', 'me@x.test');
const ADA = user('ada', 'Ada', 'ada@x.test');
const BOB = user('bob', '', 'bob@x.test');
const confirming = (answer: string | ((a: { okLabel: string }) => string)) => ({ 'dialog.message': answer });
const asked = () => shell.operations.filter((o) => o.name === 'dialog.message').map((o) => (o.args as { title: string; message: string }).message);

function signedInAs(u: UserInfo) {
  useAccountStore.setState({ status: { loggedIn: true, user: u, offline: false } });
}

describe('the move flow', () => {
  it.each<[string, string | null, string | null, CommandName, string]>([
    ['a shared project whose workspace is unlisted names "its workspace"', 'lost', 'w2', 'move_project', '“Team”'],
    ['an unlisted target is "the workspace"', 'w2', 'nope', 'move_project', '“the workspace”'],
    ['a local project is shared', null, 'w2', 'share_project', 'Everyone in “Team”'],
  ])('%s', async (_, from, to, command, mentioned) => {
    shell = installFakeShell({ move_project: null, share_project: {} }, confirming((a) => a.okLabel));
    useProjectsStore.setState({ summaries: [{ id: 'p', name: 'Shop', workspaceId: from }] });
    useWorkspacesStore.setState({ workspaces: [ws('w2', 'Team', 'editor')] });
    const reload = vi.fn(async () => {});
    await moveProjectTo('p', to, reload, () => {});
    if (from === 'lost') expect(asked()[0]).toContain('“its workspace”');
    expect(asked()[0]).toContain(mentioned);
    expect([shell.calls.map((c) => c.name), reload.mock.calls.length]).toEqual([[command], 1]);
  });

  it('to this computer closes the suites tab; a refusal is reported; a cancelled one does nothing', async () => {
    shell = installFakeShell({ move_project: null }, confirming('Move'));
    useProjectsStore.setState({ summaries: [{ id: 'p', name: 'Shop', workspaceId: 'w' }] });
    useTabsStore.getState().openView({ kind: 'suites', projectId: 'p' });
    const reload = vi.fn(async () => {});
    await moveProjectTo('p', null, reload, () => {});
    expect([useTabsStore.getState().tabs, reload.mock.calls.length]).toEqual([[], 1]);
    shell.uninstall();

    const refusal = 'Some changes to this project couldn\u2019t be uploaded yet. Try again after sync.';
    shell = installFakeShell({ move_project: failWith({ code: 'unsynced', message: refusal }) }, confirming('Move'));
    const report = vi.fn();
    await moveProjectTo('p', null, reload, report);
    expect(report).toHaveBeenCalledWith(refusal);
    shell.uninstall();

    shell = installFakeShell({}, confirming('Cancel'));
    await moveProjectTo('p', null, reload, report);
    expect(shell.calls).toEqual([]);
  });
});

describe('the share sheet', () => {
  const mount = (answers: AnswerTable, workspaces: Workspace[] = []) => {
    shell = installFakeShell({ list_workspaces: workspaces, list_users: [ME, ADA, BOB], ...answers });
    signedInAs(ME);
    useProjectsStore.setState({ summaries: [{ id: 'p', name: 'Shop', workspaceId: null }] });
    useWorkspacesStore.setState({ workspaces });
    const props = { reload: vi.fn(async () => {}), onError: vi.fn(), onClose: vi.fn() };
    render(<ShareSheet projectId="p" {...props} />);
    return props;
  };
  const select = (name: string, value: string) => fireEvent.change(screen.getByRole('combobox', { name }), { target: { value } });
  const share = () => act(async () => fireEvent.click(screen.getByRole('button', { name: 'Share' })));

  it('shares into the first writable workspace, then reloads and closes', async () => {
    const props = mount({ share_project: {} }, [ws('v', 'Viewed', 'viewer'), ws('t', 'Team', 'editor')]);
    await settle();
    expect(screen.getByRole('heading').textContent).toBe('Share "Shop"');
    expect(within(screen.getByRole('combobox', { name: 'Workspace' })).getAllByRole('option').map((o) => o.textContent)).toEqual(['Team', 'New workspace…']);
    expect(screen.queryByRole('textbox', { name: 'Name' })).toBeNull();
    await share();
    expect(shell.calls.find((c) => c.name === 'share_project')?.args).toEqual({ projectId: 'p', workspaceId: 't' });
    expect([props.reload.mock.calls.length, props.onClose.mock.calls.length]).toEqual([1, 1]);
  });

  it('into a new workspace: a failed person names the e-mail, a retry reuses the workspace, Cancel deletes it', async () => {
    let failAda = true;
    const props = mount({
      create_workspace: ({ name }: { name: string }) => ws('new', name, 'owner'),
      set_member_role: ({ userId }: { userId: string }) => (userId === 'ada' && failAda ? failWith({ code: 'forbidden', message: 'no.' }) : {}),
      share_project: failWith({ code: 'unsynced', message: 'not yet.' }),
      delete_workspace: null,
    });
    await settle();
    expect((screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement).value).toBe('Shop');
    fireEvent.click(screen.getByRole('button', { name: 'Add person' }));
    expect(within(screen.getByRole('combobox', { name: 'Person 1' })).getAllByRole('option').map((o) => o.textContent)).toEqual(['Choose…', 'Ada (ada@x.test)', 'bob@x.test']);
    expect((screen.getByRole('combobox', { name: 'Role for person 1' }) as HTMLSelectElement).value).toBe('editor');
    select('Person 1', 'ada');
    await share();
    expect(screen.getByRole('alert').textContent).toBe('Workspace created, but adding ada@x.test failed: no. Cancel removes the new workspace again.');
    failAda = false;
    await share();
    expect(screen.getByRole('alert').textContent).toBe('Workspace created, but sharing the project failed: not yet. Cancel removes the new workspace again.');
    expect(shell.calls.filter((c) => c.name === 'create_workspace')).toHaveLength(1);
    expect(shell.calls.filter((c) => c.name === 'set_member_role')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await settle();
    expect([shell.calls.find((c) => c.name === 'delete_workspace')?.args, props.onClose.mock.calls.length, props.onError.mock.calls]).toEqual([
      { workspaceId: 'new' },
      1,
      [],
    ]);
  });

  it('closes on Cancel even when the new workspace cannot be deleted, and shows why', async () => {
    const props = mount({
      create_workspace: ws('new', 'Shop', 'owner'),
      share_project: failWith({ code: 'server', message: 'boom.' }),
      delete_workspace: failWith({ code: 'offline', message: 'server unreachable: refused' }),
    });
    await settle();
    await share();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await settle();
    expect([props.onClose.mock.calls.length, props.onError.mock.calls]).toEqual([1, [['server unreachable: refused']]]);
  });

  it('deletes its new workspace when it goes without Cancel, and keeps a shared one', async () => {
    let shareFails = true;
    const answers: AnswerTable = {
      create_workspace: ws('new', 'Shop', 'owner'),
      share_project: () => (shareFails ? failWith({ code: 'server', message: 'boom.' }) : {}),
      delete_workspace: null,
    };
    mount(answers);
    await settle();
    await share();
    cleanup();
    await settle();
    expect(shell.calls.filter((c) => c.name === 'delete_workspace')).toHaveLength(1);
    shell.uninstall();

    shareFails = false;
    mount(answers);
    await settle();
    await share();
    cleanup();
    await settle();
    expect(shell.calls.some((c) => c.name === 'delete_workspace')).toBe(false);
  });
});

describe('the members view', () => {
  const mount = (role: WorkspaceRole, members: Member[], answers: AnswerTable = {}) => {
    shell = installFakeShell({ list_workspaces: [ws('w', 'Team', role)], list_members: members, list_users: [ME, ADA, BOB], ...answers }, confirming((a) => a.okLabel));
    signedInAs(ME);
    useWorkspacesStore.setState({ workspaces: [ws('w', 'Team', role)] });
    useProjectsStore.setState({ summaries: [{ id: 'p1', name: 'Shop', workspaceId: 'w' }, { id: 'p2', name: 'Blog', workspaceId: 'w' }, { id: 'p3', name: 'Mine', workspaceId: null }] });
    useTabsStore.getState().openView({ kind: 'members', workspaceId: 'w' });
    return render(<MembersView workspaceId="w" />);
  };

  it.each<[WorkspaceRole, string[]]>([
    ['owner', ['Role for me@x.test', 'Remove me@x.test', 'Role for ada@x.test', 'Remove ada@x.test', 'Add person', 'New member role', 'Add', 'Delete workspace…']],
    ['viewer', []],
    ['editor', []],
  ])('an %s sees the controls %j', async (role, controls) => {
    const { container } = mount(role, [member(ME, role), member(ADA, 'editor')]);
    await settle();
    expect(screen.getByRole('heading').textContent).toBe('Members of Team');
    expect(container.querySelector('.hint')?.textContent).toBe('Projects: Shop, Blog');
    const named = [...container.querySelectorAll('select, button')].map((el) => el.getAttribute('aria-label') ?? el.textContent);
    expect(named).toEqual(controls);
    if (role !== 'owner') expect([...container.querySelectorAll('.member-role')].map((e) => e.textContent)).toEqual([role === 'viewer' ? 'Viewer' : 'Editor', 'Editor']);
  });

  it('offers only people not yet members, adds one, and drops the owner controls after demoting oneself', async () => {
    let role: WorkspaceRole = 'owner';
    const members = [member(ME, 'owner'), member(ADA, 'editor')];
    mount('owner', members, {
      list_workspaces: () => [ws('w', 'Team', role)],
      // A fresh list each time, as the core answers.
      list_members: () => [...members],
      set_member_role: ({ userId, role: r }: { userId: string; role: WorkspaceRole }) => {
        if (userId === 'me') role = r;
        else members.push(member(BOB, r));
        return {};
      },
    });
    await settle();
    const add = screen.getByRole('combobox', { name: 'Add person' });
    expect(within(add).getAllByRole('option').map((o) => o.textContent)).toEqual(['Choose…', 'bob@x.test']);
    expect((screen.getByRole('button', { name: 'Add' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(add, { target: { value: 'bob' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Add' })));
    expect(shell.calls.find((c) => c.name === 'set_member_role')?.args).toEqual({ workspaceId: 'w', userId: 'bob', role: 'viewer' });
    expect(within(screen.getByRole('combobox', { name: 'Add person' })).getAllByRole('option').map((o) => o.textContent)).toEqual(['Choose…']);
    await act(async () => fireEvent.change(screen.getByRole('combobox', { name: 'Role for me@x.test' }), { target: { value: 'viewer' } }));
    await settle();
    expect([screen.queryByRole('form', { name: 'Add a member' }), screen.queryByRole('combobox', { name: 'Role for ada@x.test' })]).toEqual([null, null]);
  });

  it('asks before deleting the workspace, counting its projects, then closes its tab', async () => {
    mount('owner', [member(ME, 'owner')], { delete_workspace: null });
    await settle();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Delete workspace…' })));
    expect(asked()[0]).toContain('and its 2 projects?');
    expect(useTabsStore.getState().globalTabs).toEqual([]);
  });

  it('shows a failed removal and keeps the list', async () => {
    mount('owner', [member(ME, 'owner'), member(ADA, 'editor')], { remove_member: failWith({ code: 'forbidden', message: 'you do not have permission for this' }) });
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Remove ada@x.test' }));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Confirm remove ada@x.test' })));
    expect([screen.getByRole('alert').textContent, screen.getAllByText(/ada@x.test/).length]).toEqual(['you do not have permission for this', 1]);
  });
});

describe('the invites view', () => {
  it('lists who signed in, invites a trimmed address, and removes nothing after Cancel', async () => {
    const invites = [
      { email: 'a@x.test', invitedBy: 'me', createdAt: '', acceptedAt: '2026-01-01T00:00:00Z' },
      { email: 'b@x.test', invitedBy: 'me', createdAt: '', acceptedAt: null },
    ];
    shell = installFakeShell({
      list_invites: () => invites,
      create_invite: ({ email }: { email: string }) => (invites.push({ email, invitedBy: 'me', createdAt: '', acceptedAt: null }), {}),
      delete_invite: null,
    });
    render(<InvitesView />);
    await settle();
    const rows = () => screen.getAllByRole('row').slice(1).map((r) => [...r.querySelectorAll('td')].slice(0, 2).map((td) => td.textContent).join(' '));
    expect(rows()).toEqual(['a@x.test Signed in', 'b@x.test Pending']);
    const field = screen.getByRole('textbox', { name: 'Email address' }) as HTMLInputElement;
    expect((screen.getByRole('button', { name: 'Invite' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(field, { target: { value: '  c@x.test ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Invite' })));
    expect([shell.calls.find((c) => c.name === 'create_invite')?.args, field.value, rows().length]).toEqual([{ email: 'c@x.test' }, '', 3]);
    fireEvent.click(screen.getByRole('button', { name: 'Remove a@x.test' }));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(shell.calls.some((c) => c.name === 'delete_invite')).toBe(false);
  });
});
