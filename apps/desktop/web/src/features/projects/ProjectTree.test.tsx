import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell, menuText, pickContextMenu } from '../../test/fakeShell';
import type { AnswerTable, Call, FakeShell } from '../../test/fakeShell';
import { projectOf, shapeOf } from '../../test/documents';
import type { Shape } from '../../test/documents';
import { findItem } from '../../model';
import type { Project, Workspace } from '../../model';
import { activeTab, shownTabs, useProjectsStore, useTabsStore, useWorkspacesStore } from '../../state';
import { MENU_CHOICES_MOST, MENU_PLACES_MOST } from '../../toolkit';
import { ProjectTree } from './ProjectTree';

let shell: FakeShell;
afterEach(() => shell.uninstall());

beforeAll(() => {
  // jsdom has no drag events; the tree reads the pointer's height from them.
  if (!('DragEvent' in window)) Object.defineProperty(window, 'DragEvent', { value: class extends MouseEvent {} });
});

const saved: AnswerTable = {
  save_project: ({ project }: { project: Project }) => project,
  save_projects: ({ projects }: { projects: Project[] }) => projects,
};
const confirmed: Record<string, unknown> = { 'dialog.message': (a: { okLabel: string }) => a.okLabel };

// Shop: Auth[Login Logout] Users[List] Health, selected and cached; Other
// is a second local project.
const SHOP: Shape[] = [['Auth', 'Login', 'Logout'], ['Users', 'List'], 'Health'];

function mount(shapes: Shape[] = SHOP, { answers = saved, operations = confirmed, workspaceId = null as string | null } = {}) {
  shell = installFakeShell({ ...answers, get_project: (a: { id: string }) => {
        const { projects, summaries } = useProjectsStore.getState();
        return projects[a.id] ?? projectOf([], a.id, summaries.find((p) => p.id === a.id)?.name);
      },
    }, operations);
  const projects = useProjectsStore.getState();
  projects.add(projectOf(shapes, 'p1', 'Shop'));
  projects.add(projectOf([['Inbox']], 'p2', 'Other'));
  useProjectsStore.setState({ summaries: [{ id: 'p1', name: 'Shop', workspaceId }, { id: 'p2', name: 'Other', workspaceId: null }] });
  projects.select('p1');
  const onProjectMenu = vi.fn();
  const onMoveElsewhere = vi.fn();
  render(
    <ProjectTree
      onProjectMenu={onProjectMenu}
      onOpenRequest={(p, r) => useTabsStore.getState().open(p, findItem(useProjectsStore.getState().projects[p]!, r) as never)}
      onMoveProject={() => {}}
      onChooseMoveTarget={() => {}}
      onMoveElsewhere={onMoveElsewhere}
    />,
  );
  return { onProjectMenu, onMoveElsewhere };
}

const shop = () => shapeOf(useProjectsStore.getState().projects.p1!);
const item = (label: string) => screen.getByRole('treeitem', { name: label });
const row = (label: string) => item(label).querySelector('.tree-row') as HTMLElement;
const focused = () => (document.activeElement as HTMLElement).getAttribute('aria-label');
const tabKeys = () => shownTabs(useTabsStore.getState()).map((t) => t.key);
const settle = () => act(async () => new Promise((r) => setTimeout(r)));

async function contextMenuOf(label: string) {
  fireEvent.contextMenu(row(label), { clientX: 30, clientY: 40 });
  await settle();
  return shell.contextMenus.at(-1)!;
}

describe('the tree', () => {
  it('is an ARIA tree with levels, expanded and selected states, and one tab stop', async () => {
    mount();
    const tree = screen.getByRole('tree', { name: 'Requests' });
    expect(within(tree).getAllByRole('treeitem').map((i) => [i.getAttribute('aria-label'), i.getAttribute('aria-level'), i.getAttribute('aria-expanded'), i.tabIndex])).toEqual([
      ['Auth', '1', 'true', 0],
      ['GET Login', '2', null, -1],
      ['GET Logout', '2', null, -1],
      ['Users', '1', 'true', -1],
      ['GET List', '2', null, -1],
      ['GET Health', '1', null, -1],
    ]);
    // One flat list: an item holds its own row only, so a folder's visible
    // text is its name and not its children's.
    expect([tree.querySelectorAll('[role="treeitem"] [role="treeitem"]').length, item('Auth').textContent]).toEqual([0, 'Auth']);
    fireEvent.click(row('GET Logout'));
    expect([item('GET Logout').getAttribute('aria-selected'), item('GET Logout').tabIndex, row('GET Logout').dataset.selected]).toEqual(['true', 0, '']);
    expect([row('GET Logout').style.getPropertyValue('--tree-level'), row('GET Logout').dataset.kind, item('Auth').tabIndex]).toEqual(['1', 'request', -1]);
    expect(activeTab(useTabsStore.getState())?.key).toBe('Logout');
  });

  it.each<[string, string[], string, string]>([
    ['down and up', ['ArrowDown', 'ArrowDown', 'ArrowUp'], 'GET Login', 'Auth[Login Logout] Users[List] Health'],
    ['home and end', ['End', 'Home'], 'Auth', 'Auth[Login Logout] Users[List] Health'],
    ['left collapses, left again stays at the top', ['ArrowLeft', 'ArrowLeft', 'ArrowDown'], 'Users', 'Auth Users[List] Health'],
    ['right expands, then moves to the first child', ['ArrowLeft', 'ArrowRight', 'ArrowRight'], 'GET Login', 'Auth[Login Logout] Users[List] Health'],
    ['left on a child moves to its folder', ['ArrowDown', 'ArrowDown', 'ArrowLeft'], 'Auth', 'Auth[Login Logout] Users[List] Health'],
    ['enter on a folder toggles it', ['End', 'ArrowUp', 'ArrowUp', 'Enter'], 'Users', 'Auth[Login Logout] Users Health'],
  ])('keys: %s', async (_, keys, focus, visible) => {
    mount();
    item('Auth').focus();
    for (const key of keys) fireEvent.keyDown(document.activeElement!, { key });
    await settle();
    expect(focused()).toBe(focus);
    // The drawn items read back as a nested shape by their levels.
    const items = Array.from(screen.getByRole('tree').querySelectorAll('[role="treeitem"]'), (i) => ({
      name: i.querySelector('.tree-name')!.textContent!,
      level: Number(i.getAttribute('aria-level')),
    }));
    let at = 0;
    const shown = (level: number): string => {
      const parts: string[] = [];
      while (at < items.length && items[at]!.level === level) {
        const { name } = items[at++]!;
        const inside = at < items.length && items[at]!.level > level ? shown(level + 1) : '';
        parts.push(inside ? `${name}[${inside}]` : name);
      }
      return parts.join(' ');
    };
    expect(shown(1)).toBe(visible);
  });

  it('selects the row of the active tab as that changes, and keeps a row the user selects meanwhile', () => {
    mount();
    const selected = () => screen.getAllByRole('treeitem').filter((i) => i.getAttribute('aria-selected') === 'true').map((i) => i.getAttribute('aria-label'));
    const tabs = useTabsStore.getState();
    const open = (id: string) => act(() => useTabsStore.getState().open('p1', findItem(useProjectsStore.getState().projects.p1!, id) as never));
    open('Login');
    open('Health');
    expect(selected()).toEqual(['GET Health']);
    act(() => tabs.activate('Login'));
    expect(selected()).toEqual(['GET Login']);
    fireEvent.click(row('Users'));
    expect(selected()).toEqual(['Users']);
    act(() => tabs.openView({ kind: 'folderSettings', projectId: 'p1', folderId: 'Auth' }));
    expect(selected()).toEqual(['Auth']);
    act(() => tabs.openView({ kind: 'runner', projectId: 'p1' }));
    expect(selected()).toEqual([]);
    act(() => tabs.activate('Health'));
    expect(selected()).toEqual(['GET Health']);
  });

  it('opens a request with Enter, and leaves keys typed elsewhere alone', async () => {
    mount();
    item('GET Health').focus();
    fireEvent.keyDown(item('GET Health'), { key: 'Enter' });
    expect(tabKeys()).toEqual(['Health']);
    fireEvent.keyDown(item('GET Health'), { key: 'Enter', ctrlKey: true });
    fireEvent.keyDown(screen.getByLabelText('Add to Auth'), { key: 'ArrowDown' });
    expect([tabKeys(), focused()]).toEqual([['Health'], 'GET Health']);
  });

  it('shows the folders and requests that match the filter, all expanded', async () => {
    mount([['Users', 'List'], ['Admin', 'Reset user', 'Audit'], 'Health']);
    fireEvent.keyDown(item('Admin'), { key: 'ArrowLeft' });
    fireEvent.change(screen.getByLabelText('Filter requests'), { target: { value: 'user' } });
    expect(screen.getAllByRole('treeitem').map((i) => i.getAttribute('aria-label'))).toEqual(['Users', 'GET List', 'Admin', 'GET Reset user']);
    expect(row('Users').draggable).toBe(false);
  });

  it('draws only the rows in view of a large project, and reaches the last one by key', async () => {
    const big: Shape[] = Array.from({ length: 500 }, (_, f) => [`F${f}`, ...Array.from({ length: 20 }, (_, r) => `r${f}-${r}`)] as Shape);
    mount(big);
    const drawn = screen.getAllByRole('treeitem').length;
    expect(drawn).toBeLessThan(200);
    expect(item('F0').getAttribute('aria-setsize')).toBe('500');
    item('F0').focus();
    fireEvent.keyDown(item('F0'), { key: 'End' });
    await settle();
    expect([focused(), item('GET r499-19').getAttribute('aria-posinset'), item('GET r499-19').tabIndex]).toEqual(['GET r499-19', '20', 0]);
    const spacers = Array.from(document.querySelectorAll<HTMLElement>('.tree-spacer'));
    const rowsDrawn = document.querySelectorAll('.tree-row').length;
    const spaced = spacers.reduce((n, s) => n + parseInt(s.style.height, 10) / 24, 0);
    expect(spaced + rowsDrawn).toBe(500 * 21);
  });
});

describe('item menus', () => {
  it.each<[string, string | null, string[]]>([
    ['GET Login', null, ['Open', 'Rename [F2]', 'Duplicate', 'Move to', '  Shop (root)', '  Users', '  —', '  Local', '    Other', '      Other (root)', '      Inbox', '—', 'Delete']],
    ['GET Health', null, ['Open', 'Rename [F2]', 'Duplicate', 'Move to', '  Auth', '  Users', '  —', '  Local', '    Other', '      Other (root)', '      Inbox', '—', 'Delete']],
    ['Auth', null, ['New request', 'New folder', '—', 'Settings', 'Rename [F2]', 'Move to', '  Users', '  —', '  Local', '    Other', '      Other (root)', '      Inbox', '—', 'Delete']],
    ['GET Login', 'viewer', ['Open']],
    ['Auth', 'viewer', ['Settings']],
  ])('%s with the role %s', async (label, role, expected) => {
    if (role) useWorkspacesStore.setState({ workspaces: [{ id: 'w1', name: 'Team', role, createdAt: '' } as Workspace] });
    mount(SHOP, { workspaceId: role ? 'w1' : null });
    expect(menuText((await contextMenuOf(label)).items)).toEqual(expected);
  });

  // Up to MENU_CHOICES_MOST other projects each is read and listed with
  // its places, the last of them too, and a place picked takes the item;
  // past that none is read, and one entry opens the sheet.
  const lastSpare = `Spare ${MENU_CHOICES_MOST - 1}`;
  it.each<[number, string[], number, string[], [string, string | null, string[][]]]>([
    [
      MENU_CHOICES_MOST,
      ['  Shop (root)', '  Users', '  —', '  Local', '    Other', '      Other (root)', '      Inbox', '    Spare 01', '      Spare 01 (root)'],
      MENU_CHOICES_MOST - 1,
      ['Move to', 'Local', lastSpare, `${lastSpare} (root)`],
      ['Auth[Logout] Users[List] Health', 'Login', []],
    ],
    [MENU_CHOICES_MOST + 1, ['  Shop (root)', '  Users', '  —', '  Another project…'], 0, ['Move to', 'Another project…'], ['Auth[Login Logout] Users[List] Health', null, [['p1', 'Login']]]],
  ])('with %i other projects', async (others, expected, reads, pick, [shopAfter, lastAfter, elsewhere]) => {
    const { onMoveElsewhere } = mount();
    const spares = Array.from({ length: others - 1 }, (_, i) => ({ id: `s${i + 1}`, name: `Spare ${String(i + 1).padStart(2, '0')}`, workspaceId: null }));
    useProjectsStore.setState((s) => ({ summaries: [...s.summaries, ...spares] }));
    const moveTo = menuText((await contextMenuOf('GET Login')).items).filter((line) => line.startsWith('  '));
    expect([moveTo.slice(0, expected.length), shell.calls.filter((c) => c.name === 'get_project').length]).toEqual([expected, reads]);
    pickContextMenu(shell, ...pick);
    await settle();
    const last = useProjectsStore.getState().projects[`s${MENU_CHOICES_MOST - 1}`];
    expect([shop(), last ? shapeOf(last) : null, onMoveElsewhere.mock.calls]).toEqual([shopAfter, lastAfter, elsewhere]);
  });

  // Up to MENU_PLACES_MOST places of one project each is an entry, the
  // last of them too, which moves the item; past that one entry opens a
  // sheet of them all, which moves it.
  const lastFolder = `Folder ${String(MENU_PLACES_MOST - 2).padStart(4, '0')}`;
  it.each<[number, string[], number, string[], boolean, string]>([
    [MENU_PLACES_MOST, ['  Shop (root)', '  Users', '  Folder 0001', '  Folder 0002'], 2 * MENU_PLACES_MOST + 3, ['Move to', lastFolder], false, `${lastFolder}[Login]`],
    [MENU_PLACES_MOST + 1, ['  Choose folder…', '  —', '  Local', '    Other', '      Choose folder…'], 5, ['Move to', 'Choose folder…'], true, 'Login'],
  ])('with %i places in each project', async (places, expected, entries, pick, sheet, ending) => {
    const folders = (n: number): Shape[] => Array.from({ length: n }, (_, i) => [`Folder ${String(i + 1).padStart(4, '0')}`]);
    // Login's places here: the root, Users and the folders (not Auth, its own).
    mount([...SHOP, ...folders(places - 2)]);
    useProjectsStore.getState().add(projectOf(folders(places - 1), 'p2', 'Other'));
    const lines = menuText((await contextMenuOf('GET Login')).items).filter((line) => line.startsWith('  '));
    expect([lines.slice(0, expected.length), lines.length]).toEqual([expected, entries]);
    pickContextMenu(shell, ...pick);
    await settle();
    const shown = screen.queryByRole('dialog', { name: 'Move “Login” to a folder' });
    expect(shown !== null).toBe(sheet);
    if (shown) {
      expect(within(shown).getByRole('combobox', { name: 'Into folder' }).textContent).toBe('Shop (root)');
      fireEvent.click(within(shown).getByRole('button', { name: 'Move' }));
      await settle();
    }
    expect([shop().startsWith('Auth[Logout] Users[List] Health Folder 0001[]'), shop().endsWith(ending), screen.queryByRole('dialog')]).toEqual([true, true, null]);
  });

  it('opens at the pointer from a right click, below the row from the keyboard, and the project menu only on empty space', async () => {
    const { onProjectMenu } = mount();
    await contextMenuOf('GET Login');
    expect([shell.contextMenus.at(-1)!.at, onProjectMenu.mock.calls.length]).toEqual([{ x: 30, y: 40 }, 0]);
    item('Auth').focus();
    fireEvent.keyDown(item('Auth'), { key: 'F10', shiftKey: true });
    await settle();
    expect(shell.contextMenus.at(-1)!.at).toEqual({ x: 16, y: 0 });
    fireEvent.contextMenu(document.querySelector('.tree-body')!, { clientX: 5, clientY: 300 });
    expect(onProjectMenu).toHaveBeenCalledWith({ x: 5, y: 300 });
  });
});

describe('changes from the tree', () => {
  // Logout has an open tab with unsaved edits, Login a clean one.
  it.each<[string, (s: FakeShell) => Promise<void> | void, string, string, string[]]>([
    ['add a request to a folder', () => contextMenuOf('Users').then(() => pickContextMenu(shell, 'New request')), 'Auth[Login Logout] Users[List New request] Health', 'p1', ['Login', 'Logout', '*']],
    ['add a folder to a folder', () => contextMenuOf('Users').then(() => pickContextMenu(shell, 'New folder')), 'Auth[Login Logout] Users[List New folder[]] Health', 'p1', ['Login', 'Logout']],
    ['duplicate a request', () => contextMenuOf('GET Login').then(() => pickContextMenu(shell, 'Duplicate')), 'Auth[Login Login Copy Logout] Users[List] Health', 'p1', ['Login', 'Logout', '*']],
    ['move a request into a folder', () => contextMenuOf('GET Health').then(() => pickContextMenu(shell, 'Move to', 'Users')), 'Auth[Login Logout] Users[List Health]', 'p1', ['Login', 'Logout']],
    ['move a request to the root', () => contextMenuOf('GET Login').then(() => pickContextMenu(shell, 'Move to', 'Shop (root)')), 'Auth[Logout] Users[List] Health Login', 'p1', ['Login', 'Logout']],
    ['move a folder into another project', () => contextMenuOf('Auth').then(() => pickContextMenu(shell, 'Move to', 'Local', 'Other', 'Inbox')), 'Users[List] Health', 'p2', ['Login', 'Logout']],
    ['delete a folder and close its tabs, dirty or not', () => contextMenuOf('Auth').then(() => pickContextMenu(shell, 'Delete')), 'Users[List] Health', 'p1', []],
  ])('%s', async (_, act_, shape, tabsIn, tabs) => {
    mount();
    const store = useProjectsStore.getState();
    useTabsStore.getState().open('p1', findItem(store.projects.p1!, 'Login') as never);
    useTabsStore.getState().open('p1', findItem(store.projects.p1!, 'Logout') as never);
    useTabsStore.getState().updateDraft('Logout', (d) => ({ ...d, url: 'https://edited.test' }));
    await act_(shell);
    await settle();
    expect(shop()).toBe(shape);
    const all = useTabsStore.getState().tabs;
    expect(all.filter((t) => t.projectId === tabsIn).map((t) => (t.key === 'Login' || t.key === 'Logout' ? t.key : '*'))).toEqual(tabs);
    if (tabsIn === 'p2') expect(shapeOf(useProjectsStore.getState().projects.p2!)).toBe('Inbox[Auth[Login Logout]]');
  });

  it('renames in place with F2 and Enter, keeps the tab clean, and keeps the old name for blanks or Escape', async () => {
    mount();
    useTabsStore.getState().open('p1', findItem(useProjectsStore.getState().projects.p1!, 'Login') as never);
    item('GET Login').focus();
    fireEvent.keyDown(item('GET Login'), { key: 'F2' });
    const field = screen.getByLabelText('New name for Login') as HTMLInputElement;
    expect([document.activeElement, field.value]).toEqual([field, 'Login']);
    fireEvent.change(field, { target: { value: '  Sign in  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await settle();
    const tab = activeTab(useTabsStore.getState());
    expect([shop(), focused(), tab?.kind === 'request' && tab.draft.name, tab?.kind === 'request' && tab.saved.name]).toEqual([
      'Auth[Sign in Logout] Users[List] Health',
      'GET Sign in',
      'Sign in',
      'Sign in',
    ]);
    for (const [value, key] of [['   ', 'Enter'], ['Other name', 'Escape']]) {
      fireEvent.keyDown(item('GET Sign in'), { key: 'F2' });
      const again = screen.getByLabelText('New name for Sign in');
      fireEvent.change(again, { target: { value } });
      fireEvent.keyDown(again, { key });
      await settle();
      expect(shop()).toBe('Auth[Sign in Logout] Users[List] Health');
    }
    expect(shell.calls.filter((c) => c.name === 'save_project')).toHaveLength(1);
  });

  it('shows the store’s error and the old name when the save fails', async () => {
    mount(SHOP, { answers: { save_project: failWith({ code: 'store', message: 'disk I/O error' }) } });
    item('GET Health').focus();
    fireEvent.keyDown(item('GET Health'), { key: 'F2' });
    const field = screen.getByLabelText('New name for Health');
    fireEvent.change(field, { target: { value: 'Status' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    await settle();
    expect([screen.getByRole('alert').textContent, item('GET Health').getAttribute('aria-label')]).toEqual(['disk I/O error', 'GET Health']);
  });

  it('asks before deleting from the keyboard, and does nothing when cancelled', async () => {
    mount(SHOP, { operations: { 'dialog.message': 'Cancel' } });
    item('GET Health').focus();
    fireEvent.keyDown(item('GET Health'), { key: 'Delete' });
    await settle();
    expect(shell.operations.map((o) => (o.args as { title: string; message: string }).message)).toEqual(['The request is removed from “Shop”. You can’t undo this.']);
    expect(shop()).toBe('Auth[Login Logout] Users[List] Health');
  });

  // The row gone, the keyboard must not fall to the page.
  it.each<[string, string, string, string]>([
    ['a request: the row after it', 'GET Login', 'Delete', 'GET Logout'],
    ['a folder: the row after all of it', 'Auth', 'Backspace', 'Users'],
    ['the last row: the one before it', 'GET Health', 'Delete', 'GET List'],
    ['a cancelled delete: the row itself', 'GET Logout', 'Cancel', 'GET Logout'],
  ])('keeps the focus in the tree on a delete from the keyboard: %s', async (_, label, key, after) => {
    const cancel = key === 'Cancel';
    mount(SHOP, cancel ? { operations: { 'dialog.message': 'Cancel' } } : {});
    fireEvent.click(row(label));
    fireEvent.keyDown(item(label), { key: cancel ? 'Delete' : key });
    await settle();
    await settle();
    expect([focused(), item(after).getAttribute('aria-selected'), item(after).tabIndex]).toEqual([after, 'true', 0]);
  });

  it('shows a failing confirmation in the tree’s own error line', async () => {
    mount(SHOP, { operations: { 'dialog.message': failWith('the dialog could not be shown') } });
    fireEvent.keyDown(item('Auth'), { key: 'Backspace' });
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('the dialog could not be shown');
  });

  it('lets a viewer do nothing by key or drag', async () => {
    mount(SHOP, { workspaceId: 'w1' });
    act(() => useWorkspacesStore.setState({ workspaces: [{ id: 'w1', name: 'Team', role: 'viewer', createdAt: '' }] }));
    for (const key of ['Delete', 'Backspace', 'F2']) fireEvent.keyDown(item('GET Health'), { key });
    await settle();
    expect([shell.operations.length, screen.queryByRole('textbox', { name: /New name/ }), row('GET Health').draggable, screen.queryByLabelText('Add to Auth')]).toEqual([0, null, false, null]);
  });
});

describe('drag and drop', () => {
  const transfer = () => {
    const data: Record<string, string> = {};
    return { data, setData: (t: string, v: string) => (data[t] = v), getData: (t: string) => data[t] ?? '', effectAllowed: 'all', dropEffect: 'none' };
  };
  const at = (label: string) => {
    vi.spyOn(row(label), 'getBoundingClientRect').mockReturnValue({ top: 100, height: 24, left: 0, bottom: 124, right: 200, width: 200, x: 0, y: 100, toJSON: () => ({}) });
    return row(label);
  };

  it.each<[string, string, number, string | null, string]>([
    ['GET Health', 'Users', 112, 'inside', 'Auth[Login Logout] Users[List Health]'],
    ['GET Health', 'GET Login', 101, 'before', 'Auth[Health Login Logout] Users[List]'],
    ['GET Logout', 'GET Login', 120, null, 'Auth[Login Logout] Users[List] Health'],
    ['GET Logout', 'Auth', 112, null, 'Auth[Login Logout] Users[List] Health'],
    ['Auth', 'GET Login', 101, null, 'Auth[Login Logout] Users[List] Health'],
  ])('%s over %s at %d px marks %s and drops to %s', async (dragged, over, y, marked, expected) => {
    mount();
    const dataTransfer = transfer();
    fireEvent.dragStart(row(dragged), { dataTransfer });
    expect([dataTransfer.data['application/x-quorvane-item'], dataTransfer.effectAllowed, row(dragged).dataset.dragging]).toEqual([
      findItem(useProjectsStore.getState().projects.p1!, dragged.replace('GET ', ''))?.id,
      'move',
      '',
    ]);
    const target = at(over);
    const accepted = fireEvent.dragOver(target, { dataTransfer, clientY: y });
    expect([!accepted, row(over).dataset.drop ?? null]).toEqual([marked !== null, marked]);
    fireEvent.drop(row(over), { dataTransfer, clientY: y });
    fireEvent.dragEnd(row(dragged), { dataTransfer });
    await settle();
    expect(shop()).toBe(expected);
    expect(document.querySelectorAll('[data-drop], [data-dragging]')).toHaveLength(0);
  });

  it('refuses a drag that did not start in the tree', async () => {
    mount();
    const accepted = fireEvent.dragOver(at('Users'), { dataTransfer: transfer(), clientY: 112 });
    expect([accepted, row('Users').dataset.drop]).toEqual([true, undefined]);
  });
});

describe('opening the selected project', () => {
  it('asks the store for the selected project and shows it once cached', async () => {
    shell = installFakeShell({ get_project: projectOf(['Ping'], 'p7', 'Fresh') });
    useProjectsStore.setState({ summaries: [{ id: 'p7', name: 'Fresh', workspaceId: null }], currentId: 'p7' });
    render(<ProjectTree onProjectMenu={() => {}} onOpenRequest={() => {}} onMoveProject={() => {}} onChooseMoveTarget={() => {}} onMoveElsewhere={() => {}} />);
    await waitFor(() => expect(screen.getAllByRole('treeitem').map((i) => i.getAttribute('aria-label'))).toEqual(['GET Ping']));
    expect(shell.calls).toEqual([{ name: 'get_project', args: { id: 'p7' } }] satisfies Call[]);
  });
});
