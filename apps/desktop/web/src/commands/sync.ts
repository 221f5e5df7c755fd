import type { SyncStatus } from '../model';
import { call } from './call';

export const syncNow = () => call<SyncStatus>('sync_now');
export const getSyncStatus = () => call<SyncStatus>('get_sync_status');
