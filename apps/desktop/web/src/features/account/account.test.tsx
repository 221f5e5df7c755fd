import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { failWith, installFakeShell, menuText, pickContextMenu } from '../../test/fakeShell';
import type { AnswerTable, FakeShell } from '../../test/fakeShell';
import { useAccountStore } from '../../state';
import { AccountButton } from './AccountButton';
import { SignInSheet } from './SignInSheet';

let shell: FakeShell;
afterEach(() => shell.uninstall());

const user = (name: string, email: string) => ({ id: 'u1', name, email, avatarUrl: null, isAdmin: false });
const settle = () => act(async () => new Promise((r) => setTimeout(r)));

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe('the account button', () => {
  it('is not there before the first status', async () => {
    const status = deferred<unknown>();
    shell = installFakeShell({ auth_status: () => status.promise });
    const { container } = render(<AccountButton onSignIn={() => {}} />);
    expect(container.textContent).toBe('');
    status.resolve({ loggedIn: false, offline: false });
    expect((await screen.findByRole('button')).textContent).toBe('Sign in');
  });

  it.each<[string, AnswerTable, string, string | null]>([
    ['not available yet: signed out, no error shown', { auth_status: failWith({ code: 'internal', message: 'not available yet' }) }, 'Sign in', null],
    ['a name', { auth_status: { loggedIn: true, user: user('Ada', 'ada@example.com'), offline: false } }, 'Ada', null],
    ['no name: the e-mail', { auth_status: { loggedIn: true, user: user('', 'ada@example.com'), offline: false } }, 'ada@example.com', null],
    ['neither: empty', { auth_status: { loggedIn: true, user: user('', ''), offline: false } }, '', null],
    ['offline with the remembered user', { auth_status: { loggedIn: true, user: user('Ada', 'a@x.test'), offline: true } }, 'Ada', 'Ada (offline)'],
  ])('%s', async (_, answers, text, tooltip) => {
    shell = installFakeShell(answers);
    render(<AccountButton onSignIn={() => {}} />);
    await settle();
    const button = screen.getByRole('button');
    expect([button.textContent, button.getAttribute('title'), button.className, screen.queryByRole('alert')]).toEqual([text, tooltip, 'account-menu-button', null]);
  });

  it('opens a menu with the e-mail and "Sign Out" when signed in', async () => {
    shell = installFakeShell({ auth_status: { loggedIn: true, user: user('Ada', 'ada@example.com'), offline: false }, logout: { loggedIn: false, offline: false } });
    render(<AccountButton onSignIn={() => {}} />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Ada' }));
    expect(menuText(shell.contextMenus.at(-1)!.items)).toEqual(['ada@example.com (off)', '—', 'Sign Out']);
    pickContextMenu(shell, 'Sign Out');
    await settle();
    expect(screen.getByRole('button').textContent).toBe('Sign in');
  });
});

describe('the sign-in sheet', () => {
  const signInButton = () => screen.getByRole('button', { name: /Sign in with Google|Waiting for browser…/ });

  it('fills in the stored address, trims it, and closes when signed in', async () => {
    shell = installFakeShell({
      get_server_settings: { baseUrl: 'https://stored.test' },
      set_server_settings: ({ baseUrl }: { baseUrl: string }) => ({ baseUrl }),
      login: { loggedIn: true, user: user('Ada', 'a@x.test'), offline: false },
    });
    const onClose = vi.fn();
    render(<SignInSheet onClose={onClose} />);
    const field = screen.getByRole('textbox', { name: 'Server URL' }) as HTMLInputElement;
    await waitFor(() => expect(field.value).toBe('https://stored.test'));
    expect(document.activeElement).toBe(field);
    fireEvent.change(field, { target: { value: '  https://q.test  ' } });
    await act(async () => fireEvent.click(signInButton()));
    expect(shell.calls.find((c) => c.name === 'set_server_settings')?.args).toEqual({ baseUrl: 'https://q.test' });
    expect(onClose).toHaveBeenCalled();
  });

  it('cannot be submitted blank, and shows the core’s refusal while staying open', async () => {
    shell = installFakeShell({
      get_server_settings: { baseUrl: null },
      set_server_settings: failWith({ code: 'settings', message: 'the server address needs http:// or https://' }),
    });
    const onClose = vi.fn();
    render(<SignInSheet onClose={onClose} />);
    const field = screen.getByRole('textbox', { name: 'Server URL' });
    fireEvent.change(field, { target: { value: '   ' } });
    expect(signInButton()).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: 'q.test' } });
    await act(async () => fireEvent.click(signInButton()));
    expect([screen.getByRole('alert').textContent, onClose.mock.calls.length]).toEqual(['the server address needs http:// or https://', 0]);
  });

  it('waits for the browser, and a sign-in finished after Cancel still signs the user in', async () => {
    const login = deferred<unknown>();
    shell = installFakeShell({ get_server_settings: { baseUrl: null }, set_server_settings: { baseUrl: 'https://q.test' }, login: () => login.promise });
    const { unmount } = render(<SignInSheet onClose={() => unmount()} />);
    fireEvent.change(screen.getByRole('textbox', { name: 'Server URL' }), { target: { value: 'https://q.test' } });
    await act(async () => fireEvent.click(signInButton()));
    screen.getByText('Finish signing in in your browser. Quorvane continues automatically.');
    expect([signInButton().textContent, (signInButton() as HTMLButtonElement).disabled]).toEqual(['Waiting for browser…', true]);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await act(async () => login.resolve({ loggedIn: true, user: user('Ada', 'a@x.test'), offline: false }));
    expect(useAccountStore.getState().status?.loggedIn).toBe(true);
  });

  it('reopened while a cancelled sign-in still waits, starts a new one that the old one’s end does not disturb', async () => {
    const logins: { resolve: (s: unknown) => void; reject: (e: unknown) => void }[] = [];
    shell = installFakeShell({
      get_server_settings: { baseUrl: 'https://q.test' },
      set_server_settings: { baseUrl: 'https://q.test' },
      login: () => new Promise((resolve, reject) => logins.push({ resolve, reject })),
    });
    const first = render(<SignInSheet onClose={() => first.unmount()} />);
    await waitFor(() => expect(signInButton()).toHaveProperty('disabled', false));
    await act(async () => fireEvent.click(signInButton()));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));

    const onClose = vi.fn();
    render(<SignInSheet onClose={onClose} />);
    await settle();
    screen.getByText('Finish signing in in your browser. Quorvane continues automatically.');
    expect([signInButton().textContent, (signInButton() as HTMLButtonElement).disabled]).toEqual(['Sign in with Google', false]);
    await act(async () => fireEvent.click(signInButton()));
    expect(shell.calls.filter((c) => c.name === 'login').length).toBe(2);
    await act(async () => logins[0]!.reject({ code: 'loginCancelled', message: 'Sign-in was cancelled.' }));
    expect([screen.queryByRole('alert'), signInButton().textContent, useAccountStore.getState().pending]).toEqual([null, 'Waiting for browser…', true]);
    await act(async () => logins[1]!.resolve({ loggedIn: true, user: user('Ada', 'a@x.test'), offline: false }));
    expect([onClose.mock.calls.length, useAccountStore.getState().pending]).toEqual([1, false]);
  });

  it('opens the privacy page through the core, ignoring a failure', async () => {
    shell = installFakeShell({ get_server_settings: failWith('no settings'), open_external: failWith({ code: 'openBrowser', message: 'no browser' }) });
    render(<SignInSheet onClose={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: 'Datenschutzerklärung' }));
    await settle();
    expect(shell.calls.find((c) => c.name === 'open_external')?.args).toEqual({ url: 'https://quorvane.com/datenschutz' });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('dialog', { name: 'Sign in to Quorvane' })).toBeTruthy();
  });
});
