import type { AppInfo, UpdateInfo } from '../model';
import { call } from './call';

export const appInfo = () => call<AppInfo>('app_info');
export const checkForUpdate = () => call<UpdateInfo>('check_for_update');
export const openExternal = (url: string) => call<null>('open_external', { url });
export const renderMarkdown = (source: string) => call<string>('render_markdown', { source });
