// Whether the user is signed in to a Quorvane server, for every view. A
// status the core cannot give (a server-backed command failing, or not
// there at all) reads as signed out: the interface then works local-only.

import { create } from 'zustand';
import { authStatus, login, logout, setServerSettings } from '../commands';
import { errorMessage } from '../platform';
import type { AuthStatus, UserInfo } from '../model';

export interface AccountState {
  status: AuthStatus | null;
  pending: boolean;
  error: string | null;
  refresh: () => Promise<void>;
  signIn: (serverUrl: string) => Promise<boolean>;
  signOut: () => Promise<void>;
}

const SIGNED_OUT: AuthStatus = { loggedIn: false, offline: false };

export function createAccountStore() {
  // Which sign-in is the newest: starting one cancels the one the core
  // still waits for, whose "loginCancelled" is then no news to anyone.
  let attempts = 0;
  return create<AccountState>()((set) => ({
    status: null,
    pending: false,
    error: null,

    async refresh() {
      try {
        set({ status: await authStatus(), error: null });
      } catch (failure) {
        set({ status: SIGNED_OUT, error: errorMessage(failure) });
      }
    },

    // The address is stored before the browser opens, so a failed sign-in
    // still leaves it saved. An earlier sign-in that ends after a newer one
    // started leaves pending and the error to the newer one; had it its
    // code already, its success still signs the user in.
    async signIn(serverUrl) {
      const attempt = ++attempts;
      const newest = () => attempt === attempts;
      set({ pending: true, error: null });
      try {
        await setServerSettings(serverUrl);
        const status = await login();
        set(newest() ? { status, pending: false } : { status });
        return status.loggedIn;
      } catch (failure) {
        if (newest()) set({ pending: false, error: errorMessage(failure) });
        return false;
      }
    },

    async signOut() {
      try {
        set({ status: await logout(), error: null });
      } catch (failure) {
        set({ error: errorMessage(failure) });
      }
    },
  }));
}

export type AccountStore = ReturnType<typeof createAccountStore>;

export const useAccountStore = createAccountStore();

export const selectSignedIn = (s: Pick<AccountState, 'status'>): boolean => s.status?.loggedIn === true;
export const selectOffline = (s: Pick<AccountState, 'status'>): boolean => s.status?.offline === true;
export const selectUser = (s: Pick<AccountState, 'status'>): UserInfo | undefined => s.status?.user;
export const selectIsAdmin = (s: Pick<AccountState, 'status'>): boolean => s.status?.user?.isAdmin === true;
