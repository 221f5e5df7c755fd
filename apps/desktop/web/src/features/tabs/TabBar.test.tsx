import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, menuText, pickContextMenu } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import { projectOf, requestNamed } from '../../test/documents';
import { findItem } from '../../model';
import type { Project, RequestRun } from '../../model';
import { activeTab, shownTabs, useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import { TabBar } from './TabBar';

let shell: FakeShell;
afterEach(() => shell.uninstall());

const settle = () => act(async () => new Promise((r) => setTimeout(r)));
const tabs = () => useTabsStore.getState();
const keys = () => shownTabs(tabs()).map((t) => t.key);

// Shop (p1) with Login and a DELETE request "Remove", cached; the dialog
// answers `answer`.
function mount(answer: string = 'Close tab') {
  shell = installFakeShell({ save_project: ({ project }: { project: Project }) => project }, { 'dialog.message': answer });
  const p = projectOf([['Auth', 'Login']]);
  p.items.push({ ...requestNamed('Remove'), method: 'DELETE' });
  useProjectsStore.getState().add(p);
  useProjectsStore.getState().select('p1');
  tabs().showProject('p1');
  const onError = vi.fn();
  render(<TabBar onError={onError} />);
  return { onError };
}

const openRequest = (id: string) => act(() => tabs().open('p1', findItem(useProjectsStore.getState().projects.p1!, id) as never));
const edit = (id: string) => act(() => tabs().updateDraft(id, (d) => ({ ...d, url: 'https://edited.test' })));
// Whether anything the components under `container` hold (their props and
// state, those kept from the render before included) leads to `target`.
function reaches(container: HTMLElement, target: object): boolean {
  const key = Object.keys(container).find((k) => k.startsWith('__reactContainer$'))!;
  const seen = new Set<unknown>();
  const stack: unknown[] = [(container as unknown as Record<string, unknown>)[key]];
  while (stack.length > 0) {
    const value = stack.pop();
    if (value === target) return true;
    if (value === null || typeof value !== 'object' || seen.has(value) || value instanceof Node) continue;
    seen.add(value);
    if (value instanceof Map || value instanceof Set) stack.push(...value.entries());
    else stack.push(...Object.values(value));
  }
  return false;
}

const dialogs = () => shell.operations.filter((o) => o.name === 'dialog.message').map((o) => (o.args as { title: string }).title);

describe('the tab bar', () => {
  it('is not drawn without tabs', () => {
    mount();
    expect(screen.queryByRole('tablist')).toBeNull();
  });

  it('titles every kind of tab, with a missing name read as its kind', () => {
    mount();
    act(() => useWorkspacesStore.setState({ workspaces: [{ id: 'w1', name: 'Team', role: 'owner', createdAt: '' }] }));
    openRequest('Remove');
    edit('Remove');
    act(() => {
      for (const view of [
        { kind: 'runner', projectId: 'p1' },
        { kind: 'suites', projectId: 'p1' },
        { kind: 'projectSettings', projectId: 'p1' },
        { kind: 'folderSettings', projectId: 'p1', folderId: 'Auth' },
        { kind: 'folderSettings', projectId: 'p1', folderId: 'Gone' },
        { kind: 'environments', projectId: 'p1' },
        { kind: 'invites' },
        { kind: 'members', workspaceId: 'w1' },
        { kind: 'members', workspaceId: 'w-gone' },
      ] as const)
        tabs().openView(view);
    });
    // The list owns the tab buttons, and nothing else: no close button.
    const list = screen.getByRole('tablist', { name: 'Open tabs' });
    const owned = list.getAttribute('aria-owns')!.split(' ').map((id) => document.getElementById(id)!);
    expect(owned.every((b) => b.getAttribute('role') === 'tab') && list.children.length === 0).toBe(true);
    expect(owned.map((b) => [b.getAttribute('aria-label') ?? b.textContent])).toEqual([
      ['DELETE Remove •'],
      ['Runner · Shop'],
      ['Test suites · Shop'],
      ['Settings · Shop'],
      ['Settings · Auth'],
      ['Settings · Folder'],
      ['Environments'],
      ['Invites'],
      ['Members · Team'],
      ['Members · Workspace'],
    ]);
    // The part always shown: eight characters of the name, after the kind
    // of view; the rest may be cut. Every tab's tooltip is its title.
    expect(owned.map((b) => Array.from(b.querySelectorAll('.open-tab-title > span'), (p) => p.textContent).join('|')).slice(0, 5)).toEqual([
      'Remove',
      'Runner · Shop',
      'Test suites · Shop',
      'Settings · Shop',
      'Settings · Auth',
    ]);
    act(() => tabs().rename('Remove', 'Remove an account'));
    expect([owned[0]!.querySelector('.open-tab-title')!.innerHTML, owned[0]!.title]).toEqual([
      '<span class="open-tab-title-kept">Remove a</span><span class="open-tab-title-rest">n account</span>',
      'Remove an account',
    ]);
    act(() => tabs().rename('Remove', 'Remove'));
    const first = owned[0]!;
    expect([first.querySelector('.method-badge')?.getAttribute('data-method'), first.textContent]).toEqual(['DEL', 'DEL Remove •']);
    expect(screen.getAllByRole('button', { name: /^Close / }).map((b) => b.getAttribute('aria-label'))[0]).toBe('Close Remove');
    expect(document.querySelector('[data-active]')?.textContent).toBe('Members · Workspace×');
  });

  it.each<[string, () => unknown, string, string[], string[]]>([
    ['a clean tab closes from its button without asking', () => fireEvent.click(screen.getByLabelText('Close Login')), 'Close tab', [], ['Remove']],
    ['a dirty tab asks first, in the singular', () => fireEvent.click(screen.getByLabelText('Close Remove')), 'Close tab', ['Close 1 tab with unsaved changes?'], ['Login']],
    ['cancelling keeps the dirty tab', () => fireEvent.click(screen.getByLabelText('Close Remove')), 'Cancel', ['Close 1 tab with unsaved changes?'], ['Login', 'Remove']],
    ['"Close tab" of the menu asks for a dirty tab too', async () => {
      fireEvent.contextMenu(screen.getByRole('tab', { name: 'DELETE Remove •' }));
      pickContextMenu(shell, 'Close tab');
    }, 'Close tab', ['Close 1 tab with unsaved changes?'], ['Login']],
    ['"Close all tabs" with one dirty tab asks once, in the singular; cancelled, all stay', async () => {
      fireEvent.contextMenu(screen.getByRole('tab', { name: 'GET Login' }));
      pickContextMenu(shell, 'Close all tabs');
    }, 'Cancel', ['Close 1 tab with unsaved changes?'], ['Login', 'Remove']],
    ['"Close other tabs" of the dirty tab does not ask', async () => {
      fireEvent.contextMenu(screen.getByRole('tab', { name: 'DELETE Remove •' }));
      pickContextMenu(shell, 'Close other tabs');
    }, 'Cancel', [], ['Remove']],
  ])('%s', async (_, act_, answer, asked, left) => {
    mount(answer);
    openRequest('Login');
    openRequest('Remove');
    edit('Remove');
    await act_();
    await settle();
    expect([dialogs(), keys()]).toEqual([asked, left]);
  });

  it('offers Duplicate for requests of writable projects and opens the copy', async () => {
    mount();
    openRequest('Login');
    fireEvent.contextMenu(screen.getByRole('tab', { name: 'GET Login' }), { clientX: 12, clientY: 20 });
    expect(menuText(shell.contextMenus.at(-1)!.items)).toEqual(['Close tab', 'Close other tabs (off)', 'Close all tabs', '—', 'Duplicate']);
    expect(shell.contextMenus.at(-1)!.at).toEqual({ x: 12, y: 20 });
    pickContextMenu(shell, 'Duplicate');
    await settle();
    expect([keys().length, activeTab(tabs())?.kind === 'request' && (activeTab(tabs()) as { draft: { name: string } }).draft.name]).toEqual([2, 'Login Copy']);
    fireEvent.keyDown(screen.getByRole('tab', { name: 'GET Login Copy' }), { key: 'ContextMenu' });
    expect(shell.contextMenus.at(-1)!.at).toEqual({ x: 0, y: 0 });
    act(() => tabs().openView({ kind: 'runner', projectId: 'p1' }));
    fireEvent.contextMenu(screen.getByRole('tab', { name: 'Runner · Shop' }));
    expect(menuText(shell.contextMenus.at(-1)!.items)).toEqual(['Close tab', 'Close other tabs', 'Close all tabs']);
  });

  // A request tab's record holds its run (a large body, its text and line
  // index), and a view tab's its view's state.
  it('holds no run or view state of its tabs once a newer one replaced it or the tab closed', () => {
    const run = (name: string) => ({ name }) as unknown as RequestRun;
    mount();
    openRequest('Login');
    openRequest('Remove');
    act(() => tabs().openView({ kind: 'runner', projectId: 'p1' }));
    const [first, second] = [run('first'), run('second')];
    const [before, after] = [{ results: 'before' }, { results: 'after' }];
    act(() => tabs().setRun('Login', first));
    act(() => tabs().updateView('runner:p1', (t) => ({ ...t, viewState: before }) as never));
    // The bar is drawn again for what it shows, with the records as they are.
    act(() => tabs().activate('Login'));
    act(() => tabs().setRun('Login', second));
    act(() => tabs().updateView('runner:p1', (t) => ({ ...t, viewState: after }) as never));
    const container = document.body.firstElementChild as HTMLElement;
    expect([reaches(container, first), reaches(container, before)]).toEqual([false, false]);
    act(() => tabs().close('Login'));
    act(() => tabs().close('runner:p1'));
    expect([reaches(container, second), reaches(container, after)]).toEqual([false, false]);
  });

  it('activates a tab on a click', () => {
    mount();
    openRequest('Login');
    openRequest('Remove');
    fireEvent.click(screen.getByRole('tab', { name: 'GET Login' }));
    expect([activeTab(tabs())?.key, screen.getByRole('tab', { name: 'GET Login' }).getAttribute('aria-selected')]).toEqual(['Login', 'true']);
  });

  // jsdom lays nothing out: the strip is made to hold more than it shows.
  it('lists every tab from a button once they no longer fit, and activates the one picked', async () => {
    const widths = vi.spyOn(HTMLElement.prototype, 'scrollWidth', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('open-tabs') ? 900 : 0;
    });
    try {
      mount();
      openRequest('Login');
      expect(screen.queryByRole('button', { name: 'Show all tabs' })).not.toBeNull();
      openRequest('Remove');
      act(() => tabs().openView({ kind: 'runner', projectId: 'p1' }));
      fireEvent.click(screen.getByRole('button', { name: 'Show all tabs' }));
      expect(menuText(shell.contextMenus.at(-1)!.items)).toEqual(['Login ·', 'Remove ·', 'Runner · Shop ✓']);
      pickContextMenu(shell, 'Remove');
      expect(activeTab(tabs())?.key).toBe('Remove');
    } finally {
      widths.mockRestore();
    }
  });
});
