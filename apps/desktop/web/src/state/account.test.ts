import { afterEach, describe, expect, it } from 'vitest';
import { failWith, installFakeShell } from '../test/fakeShell';
import type { AnswerTable, FakeShell } from '../test/fakeShell';
import type { CommandName } from '../contract';
import { createAccountStore, selectSignedIn } from './account';

let shell: FakeShell;
afterEach(() => shell.uninstall());

const user = { id: 'u1', email: 'ada@example.com', name: 'Ada', avatarUrl: null, isAdmin: false };
const NOT_YET = failWith({ code: 'internal', message: 'not available yet' });

describe('AccountStore', () => {
  it.each<[string, AnswerTable, boolean, string | null]>([
    ['a signed-in status', { auth_status: { loggedIn: true, user, offline: false } }, true, null],
    ['a core without the server commands yet reads as signed out', { auth_status: NOT_YET }, false, 'not available yet'],
  ])('refresh with %s', async (_, answers, signedIn, error) => {
    shell = installFakeShell(answers);
    const store = createAccountStore();
    expect(selectSignedIn(store.getState())).toBe(false);
    await store.getState().refresh();
    expect([selectSignedIn(store.getState()), store.getState().status?.offline, store.getState().error]).toEqual([signedIn, false, error]);
  });

  it('stores the address before the browser sign-in, and keeps the failure of either step', async () => {
    shell = installFakeShell({ set_server_settings: { baseUrl: 'https://q.test' }, login: { loggedIn: true, user, offline: false } });
    const store = createAccountStore();
    expect(await store.getState().signIn('https://q.test')).toBe(true);
    expect(shell.calls.map((c) => [c.name, c.args])).toEqual([
      ['set_server_settings', { baseUrl: 'https://q.test' }],
      ['login', {}],
    ] satisfies [CommandName, object][]);
    shell.uninstall();
    shell = installFakeShell({ set_server_settings: { baseUrl: 'https://q.test' }, login: failWith({ code: 'loginTimeout', message: 'Sign-in timed out. Please try again.' }) });
    expect(await store.getState().signIn('https://q.test')).toBe(false);
    expect([store.getState().pending, store.getState().error, selectSignedIn(store.getState())]).toEqual([false, 'Sign-in timed out. Please try again.', true]);
  });

  it('leaves pending and the error to the newest sign-in when an earlier one ends', async () => {
    const logins: { resolve: (s: unknown) => void; reject: (e: unknown) => void }[] = [];
    shell = installFakeShell({ set_server_settings: { baseUrl: 'https://q.test' }, login: () => new Promise((resolve, reject) => logins.push({ resolve, reject })) });
    const store = createAccountStore();
    const state = () => [store.getState().pending, store.getState().error, selectSignedIn(store.getState())];
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const first = store.getState().signIn('https://q.test');
    await settle();
    const second = store.getState().signIn('https://q.test');
    await settle();
    logins[0]!.reject({ code: 'loginCancelled', message: 'Sign-in was cancelled.' });
    expect(await first).toBe(false);
    expect(state()).toEqual([true, null, false]);

    // One that had its code before it was cancelled still signs the user in.
    const third = store.getState().signIn('https://q.test');
    await settle();
    logins[1]!.resolve({ loggedIn: true, user, offline: false });
    expect(await second).toBe(true);
    expect(state()).toEqual([true, null, true]);
    logins[2]!.reject({ code: 'loginTimeout', message: 'Sign-in timed out. Please try again.' });
    expect(await third).toBe(false);
    expect(state()).toEqual([false, 'Sign-in timed out. Please try again.', true]);
  });

  it('keeps the old status when signing out fails', async () => {
    shell = installFakeShell({ auth_status: { loggedIn: true, user, offline: true }, logout: failWith({ code: 'offline', message: 'the server cannot be reached' }) });
    const store = createAccountStore();
    await store.getState().refresh();
    await store.getState().signOut();
    expect([selectSignedIn(store.getState()), store.getState().error]).toEqual([true, 'the server cannot be reached']);
  });
});
