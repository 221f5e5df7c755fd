// The last item of the status bar: the conflicts, else the sync state.

import { selectSignedIn, useAccountStore, useSyncStatusStore } from '../../state';
import type { SyncState } from '../../model';

const STATE_TEXT: Record<SyncState, string> = { loggedOut: '', offline: 'Offline', syncing: 'Syncing…', idle: 'Synced' };

export const conflictCount = (n: number): string => `${n} ${n === 1 ? 'conflict' : 'conflicts'}`;

export function SyncIndicator({ onShowConflicts }: { onShowConflicts: () => void }) {
  const signedIn = useAccountStore(selectSignedIn);
  const status = useSyncStatusStore((s) => s.status);
  if (!signedIn || status === null) return null;
  if (status.conflicts.length > 0) {
    return (
      <button type="button" className="link-button sync-indicator sync-indicator-conflicts" onClick={onShowConflicts}>
        {conflictCount(status.conflicts.length)}
      </button>
    );
  }
  return <span className="sync-indicator">{STATE_TEXT[status.state] ?? ''}</span>;
}
