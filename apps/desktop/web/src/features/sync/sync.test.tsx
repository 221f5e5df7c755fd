import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import { projectOf, requestNamed } from '../../test/documents';
import type { SyncConflict, SyncStatus } from '../../model';
import { MESSAGE_SHOWN } from '../../platform';
import { useAccountStore, useProjectsStore, useSyncStatusStore, useTabsStore } from '../../state';
import { ConflictsSheet } from './ConflictsSheet';
import { createReloadRunner, reloadOnce } from './reload';
import { SyncIndicator } from './SyncIndicator';
import { syncNowAndReload, useSyncFollow } from './useSyncFollow';

let shell: FakeShell;
afterEach(() => shell?.uninstall());

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));
const signedIn = () => useAccountStore.setState({ status: { loggedIn: true, offline: false } });
const conflict = (id: string, name: string, reason: SyncConflict['reason']): SyncConflict => ({ id, kind: 'project', itemId: id, name, copyId: null, reason, at: '' });
const status = (state: SyncStatus['state'], conflicts: SyncConflict[] = []): SyncStatus => ({ state, lastSyncAt: null, conflicts, lastError: null });

function deferred() {
  let resolve!: (ok: boolean) => void;
  const promise = new Promise<boolean>((r) => (resolve = r));
  return { promise, resolve };
}

function Follower({ reload }: { reload: () => Promise<void> }) {
  useSyncFollow(reload);
  return null;
}

describe('the reload runner', () => {
  it('runs exactly one more pass for three "sync://changed" events during a pass', async () => {
    shell = installFakeShell({ get_sync_status: status('idle') });
    const passes: ReturnType<typeof deferred>[] = [];
    const reload = createReloadRunner({ setError: () => {}, clearError: () => {} }, () => {
      passes.push(deferred());
      return passes.at(-1)!.promise;
    });
    render(<Follower reload={reload} />);
    await settle();
    shell.emit('sync://changed', null);
    for (let i = 0; i < 3; ++i) shell.emit('sync://changed', null);
    expect(passes).toHaveLength(1);
    await act(async () => passes[0]!.resolve(true));
    expect(passes).toHaveLength(2);
    await act(async () => passes[1]!.resolve(true));
    expect(passes).toHaveLength(2);
    expect(useSyncStatusStore.getState().status).toEqual(status('idle'));
    shell.emit('sync://status', status('syncing'));
    expect(useSyncStatusStore.getState().status?.state).toBe('syncing');
  });

  it('keeps a status the core sent while the one asked for was on its way', async () => {
    let answer!: (status: SyncStatus) => void;
    shell = installFakeShell({ get_sync_status: () => new Promise<SyncStatus>((r) => (answer = r)) });
    render(<Follower reload={async () => {}} />);
    await settle();
    shell.emit('sync://status', { ...status('idle'), lastError: 'newer' });
    await act(async () => answer(status('syncing')));
    expect(useSyncStatusStore.getState().status).toEqual({ ...status('idle'), lastError: 'newer' });
  });

  it('keeps the error of a failed pass until a pass succeeds, and shows a thrown one', async () => {
    const outcomes: (boolean | Error)[] = [false, true, new Error('boom')];
    const errors: (string | null)[] = [];
    const reload = createReloadRunner(
      { setError: (m) => errors.push(m), clearError: () => errors.push(null) },
      async (report) => {
        const next = outcomes.shift()!;
        if (next instanceof Error) throw 'the pass broke';
        if (!next) report('project gone wrong');
        return next;
      },
    );
    for (let i = 0; i < 3; ++i) await reload();
    expect(errors).toEqual(['project gone wrong', null, 'the pass broke']);
  });

  it.each<[string, unknown, string[][], number]>([
    ['a failing pass is shown and nothing reloads', failWith({ code: 'offline', message: 'server unreachable: refused' }), [['server unreachable: refused']], 0],
    ['a refusal is shown and nothing reloads', failWith({ code: 'notLoggedIn', message: 'Sign in to a Quorvane server first.' }), [['Sign in to a Quorvane server first.']], 0],
    ['a pass that found the server unreachable is shown as a failure', { ...status('offline'), lastError: 'Connection refused' }, [['server unreachable: Connection refused']], 0],
    ['a pass that failed otherwise shows in the status only, and reloads', { ...status('idle'), lastError: 'not found on the server' }, [], 1],
    ['a pass that succeeded reloads', status('idle'), [], 1],
  ])('"Sync Now": %s', async (_, answer, reports, reloads) => {
    shell = installFakeShell({ sync_now: answer });
    const reload = vi.fn(async () => {});
    const report = vi.fn();
    await syncNowAndReload(reload, report);
    expect([report.mock.calls, reload.mock.calls.length]).toEqual([reports, reloads]);
  });
});

describe('one reload pass', () => {
  it('keeps edited tabs of a project deleted on the server, closes untouched ones, and brings the current project up to date', async () => {
    const current = projectOf(['a'], 'cur', 'Current');
    const newer = { ...current, items: [{ ...requestNamed('a'), url: 'https://new.test' }] };
    const gone = projectOf(['x', 'y'], 'gone', 'Gone');
    const other = projectOf(['o'], 'other', 'Other');
    shell = installFakeShell({
      list_projects: [
        { id: 'cur', name: 'Current', workspaceId: 'w' },
        { id: 'other', name: 'Other', workspaceId: 'w' },
      ],
      list_workspaces: [],
      get_project: ({ id }: { id: string }) => (id === 'cur' ? newer : failWith({ code: 'store', message: 'disk full' })),
      list_environments: [],
      get_globals: [],
    });
    useProjectsStore.setState({ currentId: 'cur', projects: { cur: current, gone, other } });
    const tabs = useTabsStore.getState();
    tabs.open('gone', requestNamed('x'));
    tabs.open('gone', requestNamed('y'));
    tabs.updateDraft('y', (d) => ({ ...d, url: 'edited' }));
    tabs.open('other', requestNamed('o'));
    tabs.open('cur', requestNamed('a'));
    const reported: string[] = [];
    expect(await reloadOnce((m) => reported.push(m))).toBe(false);
    expect(reported).toEqual(['disk full']);
    expect(useTabsStore.getState().tabs.map((t) => (t.kind === 'request' ? `${t.key}:${t.draft.url}` : t.key))).toEqual(['y:edited', 'o:', 'a:https://new.test']);
    expect(Object.keys(useProjectsStore.getState().projects)).toEqual(['cur']);
  });
});

describe('the sync indicator', () => {
  const broken = 'the project "Broken" could not be downloaded: server error 500: boom (id b)';
  it.each<[string, boolean, SyncStatus | null, string[]]>([
    ['signed out', false, status('idle'), []],
    ['no status yet', true, null, []],
    ['idle', true, status('idle'), ['Synced']],
    ['syncing', true, status('syncing'), ['Syncing…']],
    ['offline', true, status('offline'), ['Offline']],
    ['logged out while signed in: an empty line', true, status('loggedOut'), ['']],
    ['one conflict', true, status('idle', [conflict('1', 'A', 'forbidden')]), ['1 conflict']],
    ['two conflicts', true, status('idle', [conflict('1', 'A', 'forbidden'), conflict('2', 'B', 'forbidden')]), ['2 conflicts']],
    ['a pass that could not bring one document names it', true, { ...status('idle'), lastError: broken }, [`Sync problem: ${broken}`]],
    ['the same beside a conflict', true, { ...status('idle', [conflict('1', 'A', 'forbidden')]), lastError: broken }, [`Sync problem: ${broken}`, '1 conflict']],
    ['offline in the transport’s words: offline', true, { ...status('offline'), lastError: 'Connection refused' }, ['Offline']],
    ['a server’s long error text shown as far as an alert shows it', true, { ...status('idle'), lastError: 'e'.repeat(5 << 20) }, [`Sync problem: ${'e'.repeat(MESSAGE_SHOWN)}…`]],
  ])('%s', (_, loggedIn, value, texts) => {
    if (loggedIn) signedIn();
    useSyncStatusStore.setState({ status: value });
    const { container } = render(<SyncIndicator onShowConflicts={() => {}} />);
    expect([...container.querySelectorAll('.sync-indicator')].map((e) => e.textContent)).toEqual(texts);
  });

  it('opens the conflicts sheet, which lists each conflict with its reason and follows the store', async () => {
    signedIn();
    useSyncStatusStore.setState({
      status: status('idle', [conflict('1', 'Shop', 'versionConflict'), conflict('2', 'Dev', 'deletedOnServer'), conflict('3', 'Prod', 'forbidden')]),
    });
    const open = vi.fn();
    render(<SyncIndicator onShowConflicts={open} />);
    fireEvent.click(screen.getByRole('button', { name: '3 conflicts' }));
    expect(open).toHaveBeenCalled();
    const { container } = render(<ConflictsSheet onClose={() => {}} onOpenCopy={() => {}} />);
    expect([...container.querySelectorAll('.conflict-list li')].map((li) => li.textContent)).toEqual([
      '“Shop” was changed on the server while you were editing it. It now shows the server version; your version was kept as a separate “conflicted copy”.',
      '“Dev” was deleted on the server or you lost access to it. Your local version was kept as a “conflicted copy”.',
      'You can only view “Prod”, so your changes were not uploaded. They were kept as a “conflicted copy”.',
    ]);
    act(() => useSyncStatusStore.setState({ status: status('idle') }));
    expect(container.querySelectorAll('.conflict-list li')).toHaveLength(0);
  });
});
