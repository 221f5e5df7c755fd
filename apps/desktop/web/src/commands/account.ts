import type { AuthStatus, ServerSettingsView } from '../model';
import { call } from './call';

export const getServerSettings = () => call<ServerSettingsView>('get_server_settings');
export const setServerSettings = (baseUrl: string) => call<ServerSettingsView>('set_server_settings', { baseUrl });
export const authStatus = () => call<AuthStatus>('auth_status');
export const login = () => call<AuthStatus>('login');
export const logout = () => call<AuthStatus>('logout');
