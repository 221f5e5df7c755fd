import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { Profiler } from 'react';
import type { ComponentType, ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { failWith, pickContextMenu } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import type { CommandName } from '../../contract';
import { EditorView } from '@codemirror/view';
import type { Project, RequestItem } from '../../model';
import { useLayoutStore, useProjectsStore, useTabsStore, useThemeStore } from '../../state';
import type { RequestTab } from '../../state';
import { dispatchCommand } from '../../toolkit';
import { HAND_ON_MS } from '../editing';
import { SNIPPET_DELAY_MS } from '../request';
import { fakeCore, renderShell, settle } from './shellFixture';

let core: FakeShell;
afterEach(() => core.uninstall());

const status = () => document.querySelector('.shell-status') as HTMLElement;
const dialogs = () => core.operations.filter((o) => o.name === 'dialog.message').map((o) => o.args);

describe('the shell at start', () => {
  it('works local-only while the server commands are not there: signed out, no error line, no update dialog', async () => {
    core = fakeCore();
    await renderShell(core);
    expect(status().textContent).toBe('Quorvane 0.2.12 · linux');
    expect(screen.queryAllByRole('alert')).toEqual([]);
    expect(screen.getByRole('button', { name: 'Sign in' }).className).toBe('account-menu-button');
    expect(dialogs()).toEqual([]);
    const welcome = screen.getByRole('region', { name: 'No projects' });
    expect(welcome.textContent).toBe('No projects yetCreate a project for your requests, or import a Quorvane or Postman file.Create projectImport…');
    expect([screen.getByRole('button', { name: 'Project actions' }), screen.getByRole('button', { name: 'New request' }), screen.getByRole('button', { name: 'Project settings' })].map((b) => (b as HTMLButtonElement).disabled)).toEqual([
      true,
      true,
      true,
    ]);
    expect(new Set(core.calls.map((c) => c.name))).toEqual(new Set<CommandName>(['check_for_update', 'app_info', 'list_projects', 'auth_status', 'get_globals', 'get_sync_status']));
  });

  it('shows an app_info failure until it is dismissed', async () => {
    core = fakeCore({ answers: { app_info: failWith({ code: 'internal', message: 'the core is gone' }) } });
    await renderShell(core);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('Could not reach the app backend: the core is gone×');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss error' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says once, in the status bar, that the window was reloaded because its page stopped', async () => {
    for (const stopped of [false, true]) {
      core = fakeCore({ operations: { 'window.reloadedAfterStop': stopped } });
      const { unmount } = await renderShell(core);
      const alerts = screen.queryAllByRole('alert').map((a) => a.textContent);
      expect([stopped, alerts]).toEqual([stopped, stopped ? ['The window was reloaded because its page stopped. Unsaved changes in open tabs were lost.×'] : []]);
      unmount();
      core.uninstall();
    }
  });

  it('sets the menu error when the application menu is refused', async () => {
    core = fakeCore({ operations: { 'menu.setApp': failWith('menus are nested too deeply') } });
    await renderShell(core);
    expect((await screen.findByRole('alert')).textContent).toBe('menus are nested too deeply×');
  });

  it('shows the selected project, the hint, and the toolbar’s project controls', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }] });
    await renderShell(core);
    expect(screen.getByText('Open a request from the sidebar, or create one with the + button.').className).toBe('shell-hint');
    expect(screen.getByRole('treeitem', { name: 'GET Login' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'New request' }));
    await settle();
    expect(screen.getByRole('tab', { name: 'GET New request' }).getAttribute('aria-selected')).toBe('true');
    expect(document.querySelector('.shell-view')?.getAttribute('data-tab-kind')).toBe('request');
  });
});

describe('projects from the shell', () => {
  it('creates a project from the welcome view, selects it, and leaves the welcome view', async () => {
    core = fakeCore();
    await renderShell(core);
    fireEvent.click(screen.getByRole('button', { name: 'Create project' }));
    const field = screen.getByLabelText('Project name');
    fireEvent.change(field, { target: { value: '  Shop ' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Create' })));
    await settle();
    expect([useProjectsStore.getState().currentId, screen.queryByRole('dialog'), screen.queryByRole('region', { name: 'No projects' })]).toEqual(['0190-new-1', null, null]);
    expect(screen.getByRole('combobox', { name: 'Project' })).toHaveProperty('value', '0190-new-1');
  });

  it('closes the rename sheet of a project when another project is selected', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Alpha' }, { id: 'p2', name: 'Beta' }] });
    await renderShell(core);
    fireEvent.click(screen.getByRole('button', { name: 'Project actions' }));
    pickContextMenu(core, 'Rename');
    await settle();
    expect((screen.getByLabelText('Project name') as HTMLInputElement).value).toBe('Alpha');
    fireEvent.change(screen.getByRole('combobox', { name: 'Project' }), { target: { value: 'p2' } });
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('renames a project, and keeps the sheet open with the store’s error when that fails', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Alpha' }] });
    await renderShell(core);
    fireEvent.click(screen.getByRole('button', { name: 'Project actions' }));
    pickContextMenu(core, 'Rename');
    await settle();
    fireEvent.change(screen.getByLabelText('Project name'), { target: { value: 'Omega' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Rename' })));
    await settle();
    expect([screen.queryByRole('dialog'), screen.getByRole('option', { name: 'Omega' }) !== null]).toEqual([null, true]);
    core.uninstall();
    core = fakeCore({ projects: [{ id: 'p1', name: 'Omega' }], answers: { save_project: failWith({ code: 'store', message: 'disk full' }) } });
    fireEvent.click(screen.getByRole('button', { name: 'Project actions' }));
    pickContextMenu(core, 'Rename');
    await settle();
    fireEvent.change(screen.getByLabelText('Project name'), { target: { value: 'Zeta' } });
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Rename' })));
    await settle();
    expect(screen.getByRole('dialog').querySelector('[role="alert"]')?.textContent).toBe('disk full');
  });

  it('opens the project menu from the switcher, at the pointer or below it', async () => {
    core = fakeCore({ projects: [{ id: 'p1', name: 'Alpha' }] });
    await renderShell(core);
    const switcher = screen.getByRole('combobox', { name: 'Project' });
    fireEvent.contextMenu(switcher, { clientX: 40, clientY: 12 });
    fireEvent.keyDown(switcher, { key: 'F10', shiftKey: true });
    expect(core.contextMenus.map((m) => [m.at, m.items.length])).toEqual([
      [{ x: 40, y: 12 }, 9],
      [{ x: 0, y: 0 }, 9],
    ]);
  });
});

describe('the update check', () => {
  const update = { currentVersion: '0.2.12', latestVersion: '0.3.0', updateAvailable: true, downloadUrl: 'https://quorvane.com/download' };
  const none = { ...update, latestVersion: '0.2.12', updateAvailable: false };

  it.each<[string, unknown, string, unknown[], string[]]>([
    ['an update found at start is offered', update, 'Download', [{ message: 'Quorvane 0.3.0 is available. You have 0.2.12. Download opens the download page in your browser; install the new version from there as before.', title: 'Update available', kind: 'info', okLabel: 'Download', cancelLabel: 'Later' }], ['https://quorvane.com/download']],
    ['no update at start says nothing', none, 'OK', [], []],
    ['a failure at start says nothing', failWith({ code: 'offline', message: 'offline' }), 'OK', [], []],
  ])('%s', async (_, answer, button, shown, opened) => {
    core = fakeCore({ answers: { check_for_update: answer }, operations: { 'dialog.message': button } });
    await renderShell(core);
    expect(dialogs()).toEqual(shown);
    expect(core.calls.filter((c) => c.name === 'open_external').map((c) => (c.args as { url: string }).url)).toEqual(opened);
  });

  it.each<[string, unknown, unknown]>([
    ['no update', none, { message: 'You have Quorvane 0.2.12, the newest version.', title: 'You’re up to date', kind: 'info' }],
    ['a failure', failWith({ code: 'internal', message: 'not available yet' }), { message: 'not available yet', title: 'Couldn’t check for updates', kind: 'warning' }],
    ['an update declined', update, { message: expect.stringContaining('Quorvane 0.3.0 is available.'), title: 'Update available', kind: 'info', okLabel: 'Download', cancelLabel: 'Later' }],
  ])('a manual check with %s tells it', async (_, answer, shown) => {
    // At start the check finds nothing, which it keeps to itself.
    let now: unknown = none;
    core = fakeCore({ answers: { check_for_update: () => now }, operations: { 'dialog.message': 'Later' } });
    await renderShell(core);
    now = answer;
    act(() => core.pick('Quorvane', 'Check for Updates…'));
    await settle();
    expect(dialogs()).toEqual([shown]);
    expect(core.calls.filter((c) => c.name === 'open_external')).toEqual([]);
  });
});

describe('the theme toggle', () => {
  it('offers the other theme, and keeps the window and the menu’s check marks in step', async () => {
    core = fakeCore();
    act(() => useThemeStore.getState().setPreference('dark'));
    await renderShell(core);
    fireEvent.click(screen.getByRole('button', { name: 'Switch to light theme' }));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(screen.getByRole('button', { name: 'Switch to dark theme' }).getAttribute('title')).toBe('Switch to dark theme');
    act(() => core.pick('View', 'Theme', 'System'));
    await waitFor(() => {
      const view = core.appMenus.at(-1)!.find((m) => m.type === 'submenu' && m.label === 'View');
      const theme = view?.type === 'submenu' ? view.items[0] : undefined;
      const checks = theme?.type === 'submenu' ? theme.items.map((i) => (i.type === 'check' ? i.checked : null)) : [];
      expect(checks).toEqual([true, false, false]);
    });
    const themes = core.operations.filter((o) => o.name === 'window.setTheme').map((o) => o.args);
    expect(themes.slice(-3)).toEqual([{ theme: 'dark' }, { theme: 'light' }, { theme: null }]);
  });
});

// The tab's view is not drawn again for a key typed in a script (its editor
// reads the text itself); all that shows, sends or saves the request still
// has the text as typed.
describe('typing a script or the description in a request tab', () => {
  // The shell with the request Login of Shop open in its tab, the code
  // panel open beside it.
  async function openLogin(wrapper?: ComponentType<{ children: ReactNode }>): Promise<RequestItem> {
    core = fakeCore({
      projects: [{ id: 'p1', name: 'Shop', shapes: ['Login'] }],
      answers: {
        get_local_values: {},
        request_snippet: 'curl …',
        send_request: failWith({ code: 'internal', message: 'no network' }),
        render_markdown: ({ source }: { source: string }) => `<p>${source}</p>`,
      },
    });
    act(() => useLayoutStore.getState().setCodePanelOpen(true));
    await renderShell(core, wrapper ? { wrapper } : {});
    const item = useProjectsStore.getState().projects['p1']!.items[0] as RequestItem;
    act(() => useTabsStore.getState().open('p1', item));
    return item;
  }

  it('marks the tab, asks no snippet for it (a snippet has no scripts), and a send and a save take the typed text', async () => {
    await openLogin();
    fireEvent.click(screen.getByRole('tab', { name: 'Pre-request' }));
    await act(async () => new Promise((r) => setTimeout(r, SNIPPET_DELAY_MS + 50)));
    const snippets = core.calls.filter((c) => c.name === 'request_snippet').length;
    const view = EditorView.findFromDOM(document.querySelector('.cm-editor') as HTMLElement)!;
    const type = (at: number, insert: string) => act(() => view.dispatch({ changes: { from: at, insert }, userEvent: 'input.type' }));
    type(0, 'x');
    type(1, 'y');
    await act(async () => new Promise((r) => setTimeout(r, HAND_ON_MS + SNIPPET_DELAY_MS + 50)));
    expect(screen.getByRole('tab', { name: 'GET Login •' }).getAttribute('aria-selected')).toBe('true');
    const script = (name: CommandName) => core.calls.filter((c) => c.name === name).map((c) => (c.args as { draft: RequestItem }).draft.scripts.preRequest);
    expect(core.calls.filter((c) => c.name === 'request_snippet')).toHaveLength(snippets);
    // Keys the editor has not handed on yet go with a send or save at once.
    type(2, 'z');
    act(() => core.pick('Request', 'Send'));
    await settle();
    expect(script('send_request')).toEqual(['xyz']);
    type(3, '!');
    act(() => core.pick('File', 'Save'));
    await settle();
    const saved = core.calls.filter((c) => c.name === 'save_project').map((c) => ((c.args as { project: Project }).project.items[0] as RequestItem).scripts.preRequest);
    expect([saved, view.state.doc.toString()]).toEqual([['xyz!'], 'xyz!']);
    expect(screen.getByRole('tab', { name: 'GET Login' })).toBeTruthy();
  });

  it('marks the tab for a description typed, asks no snippet for it, and a send and a save take it', async () => {
    const item = await openLogin();
    fireEvent.click(screen.getByRole('tab', { name: 'Docs' }));
    await act(async () => new Promise((r) => setTimeout(r, SNIPPET_DELAY_MS + 50)));
    const snippets = core.calls.filter((c) => c.name === 'request_snippet').length;
    const area = screen.getByRole('textbox', { name: 'Request description' }) as HTMLTextAreaElement;
    fireEvent.change(area, { target: { value: 'x' } });
    fireEvent.change(area, { target: { value: 'xy' } });
    expect(screen.getByRole('tab', { name: 'GET Login •' }).getAttribute('aria-selected')).toBe('true');
    await act(async () => new Promise((r) => setTimeout(r, SNIPPET_DELAY_MS + 50)));
    expect(core.calls.filter((c) => c.name === 'request_snippet')).toHaveLength(snippets);
    const description = (name: CommandName) => core.calls.filter((c) => c.name === name).map((c) => (c.args as { draft: RequestItem }).draft.description);
    act(() => dispatchCommand('send'));
    await settle();
    expect(description('send_request')).toEqual(['xy']);
    act(() => dispatchCommand('save'));
    await settle();
    const saved = core.calls.filter((c) => c.name === 'save_project').map((c) => ((c.args as { project: Project }).project.items[0] as RequestItem).description);
    expect([saved, area.value, screen.getByRole('tab', { name: 'GET Login' }).getAttribute('aria-selected')]).toEqual([['xy'], 'xy', 'true']);
    // A text put in from elsewhere (the stored one, say) shows in the area.
    act(() => useTabsStore.getState().markSaved(item.id, { ...item, description: 'theirs' }));
    expect(area.value).toBe('theirs');
  });

  // The text area holds what is typed: from the second key on nothing on
  // the page is drawn again for a key, and the store still has every one.
  // Whatever is put in from elsewhere after a key shows, the text it held
  // before the typing and the text put in last too.
  it('draws nothing again for the keys typed in the description, and shows every text put in from elsewhere', async () => {
    let commits = 0;
    const wrapper = ({ children }: { children: ReactNode }) => (
      <Profiler id="page" onRender={() => ++commits}>
        {children}
      </Profiler>
    );
    const item = await openLogin(wrapper);
    fireEvent.click(screen.getByRole('tab', { name: 'Docs' }));
    await act(async () => new Promise((r) => setTimeout(r, SNIPPET_DELAY_MS + 50)));
    const area = screen.getByRole('textbox', { name: 'Request description' }) as HTMLTextAreaElement;
    const typed = (text: string) => fireEvent.change(area, { target: { value: text } });
    const stored = () => (useTabsStore.getState().tabs[0] as RequestTab).draft.description;
    typed('x');
    await settle();
    const before = commits;
    for (const text of ['xy', 'xyz', 'xy']) typed(text);
    await settle();
    expect([commits - before, stored()]).toEqual([0, 'xy']);

    const shown: string[] = [];
    for (const text of ['theirs', 'theirs', item.description, 'x']) {
      typed(`${area.value}!`);
      act(() => useTabsStore.getState().markSaved(item.id, { ...item, description: text }));
      shown.push(area.value);
    }
    expect(shown).toEqual(['theirs', 'theirs', item.description, 'x']);
  });

  // Keys typed ahead of the press on Preview reach the text after the text
  // area has gone, and the preview renders them.
  it('previews the keys typed ahead of the press on Preview', async () => {
    await openLogin();
    fireEvent.click(screen.getByRole('tab', { name: 'Docs' }));
    const area = screen.getByRole('textbox', { name: 'Request description' }) as HTMLTextAreaElement;
    fireEvent.change(area, { target: { value: 'ab' } });
    area.focus();
    const stamped = <E extends Event>(event: E, at: number) => Object.defineProperty(event, 'timeStamp', { value: at }) as E;
    const preview = screen.getByRole('tab', { name: 'Preview' });
    const pressedAt = performance.now() + 60_000;
    preview.dispatchEvent(stamped(new MouseEvent('mousedown', { bubbles: true }), pressedAt));
    fireEvent.click(preview);
    expect(area.isConnected).toBe(false);
    window.dispatchEvent(stamped(new KeyboardEvent('keydown', { key: 'c', bubbles: true, cancelable: true }), pressedAt - 1));
    // A key stamped after the press ends the following.
    window.dispatchEvent(stamped(new KeyboardEvent('keydown', { key: 'Shift', bubbles: true }), pressedAt + 1));
    await waitFor(() => expect(document.querySelector('.md-rendered')?.innerHTML).toBe('<p>abc</p>'));
    const renders = core.calls.filter((c) => c.name === 'render_markdown').map((c) => (c.args as { source: string }).source);
    expect([renders, (useTabsStore.getState().tabs[0] as RequestTab).draft.description]).toEqual([['abc'], 'abc']);
  });
});
