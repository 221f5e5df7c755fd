// The last items of the status bar: what the last pass could not do (a
// document it could not bring or send, named in its words), then the
// conflicts, else the sync state.

import { MESSAGE_SHOWN } from '../../platform';
import { selectSignedIn, useAccountStore, useSyncStatusStore } from '../../state';
import type { SyncState } from '../../model';
import { clipped, tooltip } from '../../toolkit';

const STATE_TEXT: Record<SyncState, string> = { loggedOut: '', offline: 'Offline', syncing: 'Syncing…', idle: 'Synced' };

export const conflictCount = (n: number): string => `${n} ${n === 1 ? 'conflict' : 'conflicts'}`;

export function SyncIndicator({ onShowConflicts }: { onShowConflicts: () => void }) {
  const signedIn = useAccountStore(selectSignedIn);
  const status = useSyncStatusStore((s) => s.status);
  if (!signedIn || status === null) return null;
  // Offline says it all; its last error is the transport's own words. A
  // problem carries a server's own error texts, of any length: the line shows
  // as much of it as an alert does, its tooltip as much as a tooltip does.
  const problem = status.state === 'idle' && status.lastError ? clipped(status.lastError, MESSAGE_SHOWN) : null;
  const rest =
    status.conflicts.length > 0 ? (
      <button type="button" className="link-button sync-indicator sync-indicator-conflicts" onClick={onShowConflicts}>
        {conflictCount(status.conflicts.length)}
      </button>
    ) : problem ? null : (
      <span className="sync-indicator">{STATE_TEXT[status.state] ?? ''}</span>
    );
  return (
    <>
      {problem && (
        <span className="sync-indicator sync-indicator-problem" title={tooltip(problem)}>
          Sync problem: {problem}
        </span>
      )}
      {rest}
    </>
  );
}
