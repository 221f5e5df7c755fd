export { ConflictsSheet, conflictText, OPEN_COPY } from './ConflictsSheet';
export type { ConflictsSheetProps } from './ConflictsSheet';
export { SyncIndicator, conflictCount } from './SyncIndicator';
export { createReloadRunner, reloadOnce } from './reload';
export type { ReloadRunner } from './reload';
export { syncNowAndReload, useSyncFollow } from './useSyncFollow';
