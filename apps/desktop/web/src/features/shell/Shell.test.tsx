import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell } from '../../test/fakeShell';
import type { FakeShell } from '../../test/fakeShell';
import { useThemeStore } from '../../state';
import { COMMAND_EVENT } from '../../toolkit';
import { Shell } from './Shell';

let shell: FakeShell;
afterEach(() => shell.uninstall());

const status = () => document.querySelector('.shell-status') as HTMLElement;

describe('Shell', () => {
  it('shows the version and platform from app_info in the status bar', async () => {
    shell = installFakeShell({ app_info: { version: '0.2.12', platform: 'linux' } });
    render(<Shell />);
    await waitFor(() => expect(status().textContent).toBe('Quorvane 0.2.12 · linux'));
  });

  it('shows an app_info failure until it is dismissed', async () => {
    shell = installFakeShell({ app_info: failWith({ code: 'internal', message: 'the core is gone' }) });
    render(<Shell />);
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toBe('Could not reach the app backend: the core is gone×');
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss error' }));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('sets the menu error when the application menu is refused', async () => {
    shell = installFakeShell({ app_info: { version: '0.2.12', platform: 'linux' } }, { 'menu.setApp': failWith('menus are nested too deeply') });
    render(<Shell />);
    expect((await screen.findByRole('alert')).textContent).toBe('menus are nested too deeply×');
  });

  it('offers the other theme, and keeps the window and the menu’s check marks in step', async () => {
    shell = installFakeShell({ app_info: { version: '0.2.12', platform: 'linux' } });
    act(() => useThemeStore.getState().setPreference('dark'));
    render(<Shell />);
    fireEvent.click(screen.getByRole('button', { name: 'Switch to light theme' }));
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(screen.getByRole('button', { name: 'Switch to dark theme' })).toBeTruthy();
    await waitFor(() => expect(shell.appMenus.length).toBeGreaterThan(0));
    await act(async () => shell.pick('View', 'Theme', 'System'));
    await waitFor(() => {
      const view = shell.appMenus.at(-1)!.find((m) => m.type === 'submenu' && m.label === 'View');
      const theme = view?.type === 'submenu' ? view.items[0] : undefined;
      const checks = theme?.type === 'submenu' ? theme.items.map((i) => (i.type === 'check' ? i.checked : null)) : [];
      expect(checks).toEqual([true, false, false]);
    });
    const themes = shell.operations.filter((o) => o.name === 'window.setTheme').map((o) => o.args);
    expect(themes.slice(-3)).toEqual([{ theme: 'dark' }, { theme: 'light' }, { theme: null }]);
  });

  it('turns Request › Send into the page-wide "send" signal', async () => {
    shell = installFakeShell({ app_info: { version: '0.2.12', platform: 'linux' } });
    render(<Shell />);
    await waitFor(() => expect(shell.appMenus.length).toBeGreaterThan(0));
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener(COMMAND_EVENT, listener);
    shell.pick('Request', 'Send');
    window.removeEventListener(COMMAND_EVENT, listener);
    expect(seen).toEqual(['send']);
  });
});
